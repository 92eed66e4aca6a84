// The argument checks of korvane_gym._native; board checks reuse the solver's texts.
#include "src/gym_binding/checks.h"

#include <nanobind/stl/string.h>

#include <span>

#include "src/solver/board_check.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::gym_binding {
namespace {

// Refuse batches whose buffers would pass 4 GiB: a mistake, never a wish.
constexpr std::uint64_t kMaxBufferBytes = std::uint64_t{1} << 32;

}  // namespace

gym::Config batch_config(std::int64_t side, std::int64_t num_envs, int reward, int obs,
                         std::int64_t max_steps, std::int64_t scramble, bool autoreset) {
  if (side < 2 || side > 16) {
    throw nb::value_error(("side must be 2 to 16, got " + std::to_string(side)).c_str());
  }
  if (num_envs < 1) throw nb::value_error("num_envs must be at least 1");
  if (max_steps < 1 || max_steps > 0xFFFFFFFFLL) {
    throw nb::value_error("max_episode_steps must be 1 to 4294967295");
  }
  if (scramble < 0 || scramble > gym::kMaxScramble) {
    throw nb::value_error("scramble must be 1 to 100000");
  }
  if (reward < 0 || reward > 1 || obs < 0 || obs > 1) throw nb::value_error("unknown kind");
  gym::Config config;
  config.side = static_cast<std::size_t>(side);
  config.reward = static_cast<gym::RewardKind>(reward);
  config.obs = static_cast<gym::ObsKind>(obs);
  config.max_steps = static_cast<std::uint32_t>(max_steps);
  config.scramble = static_cast<std::uint32_t>(scramble);
  config.autoreset = autoreset;
  const std::string error = gym::check_config(config);
  if (!error.empty()) throw nb::value_error(error.c_str());
  const std::uint64_t n = config.side * config.side;
  const std::uint64_t per_env = (config.obs == gym::ObsKind::onehot ? n * n : n) + 2 * n + 64;
  if (static_cast<std::uint64_t>(num_envs) > kMaxBufferBytes / per_env) {
    throw nb::value_error(("num_envs " + std::to_string(num_envs) +
                           " needs more than 4 GiB of buffers; use fewer environments")
                              .c_str());
  }
  return config;
}

std::size_t env_index(const gym::Batch& batch, std::int64_t env) {
  if (env < 0 || static_cast<std::uint64_t>(env) >= batch.num_envs()) {
    throw nb::index_error(("environment index " + std::to_string(env) + " out of range 0 to " +
                           std::to_string(batch.num_envs() - 1))
                              .c_str());
  }
  return static_cast<std::size_t>(env);
}

std::int64_t to_action(PyObject* action) {
  nb::object index;
  if (PyLong_CheckExact(action)) {
    index = nb::borrow(action);
  } else if (PyIndex_Check(action) && !PyBool_Check(action)) {
    index = nb::steal(PyNumber_Index(action));  // NULL with an error set
    if (!index.is_valid()) throw nb::python_error();
  } else {
    throw nb::type_error(
        ("action must be an int 0 to 3, not " + std::string(Py_TYPE(action)->tp_name)).c_str());
  }
  int overflow = 0;
  const long value = PyLong_AsLongAndOverflow(index.ptr(), &overflow);
  if (value == -1 && PyErr_Occurred()) throw nb::python_error();
  if (overflow != 0 || value < 0 || value > 3) {
    const std::string text = nb::cast<std::string>(nb::str(index));
    throw nb::value_error(("action must be 0 to 3 (U, D, L, R), got " + text).c_str());
  }
  return value;
}

std::string board_error(std::int64_t side, BoardValues values, solver::Board& board) {
  if (side < 1 || static_cast<std::uint64_t>(side) > solver::kMaxSide) {
    return solver::side_too_large_error(static_cast<std::size_t>(side));
  }
  const std::size_t s = static_cast<std::size_t>(side);
  if (values.shape(0) != s * s) return "board must hold side*side values";
  std::string error =
      solver::make_board(s, std::span<const std::int64_t>(values.data(), s * s), board);
  if (error.empty()) error = solver::unsolvable_reason(board);
  return error;
}

void init_checks(nb::module_& m) {
  m.def(
      "default_max_steps",
      [](std::int64_t side) {
        if (side < 2 || side > 16) {
          throw nb::value_error(("side must be 2 to 16, got " + std::to_string(side)).c_str());
        }
        return gym::default_max_steps(static_cast<std::size_t>(side));
      },
      "side"_a, "The default step limit of an episode on this side.");

  m.def(
      "board_error",
      [](std::int64_t side, BoardValues values) {
        solver::Board board;
        return board_error(side, values, board);
      },
      "side"_a, "values"_a,
      "\"\" for a valid, solvable board given as side*side values in row order, else why not.");
}

}  // namespace korvane::gym_binding
