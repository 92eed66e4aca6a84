// The argument checks of korvane_gym._native; board checks reuse the solver's texts.
#include "src/gym_binding/checks.h"

#include <nanobind/stl/string.h>

#include <span>

#include "src/solver/board_check.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::gym_binding {

int to_int64(nb::handle value, std::int64_t& out) {
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (v == -1 && PyErr_Occurred()) throw nb::python_error();
  out = v;
  return overflow;
}

gym::Config batch_config(std::int64_t side, nb::handle num_envs, std::int64_t reward,
                         std::int64_t obs, std::int64_t max_steps, std::int64_t scramble,
                         bool autoreset) {
  gym::Options options;
  options.side = side;
  options.reward = reward;
  options.obs = obs;
  options.max_steps = max_steps;
  options.scramble = scramble;
  options.autoreset = autoreset;
  // Past 64 bits: above is refused as too large, in the number's own digits; below as any
  // count under 1.
  const int overflow = to_int64(num_envs, options.num_envs);
  if (overflow > 0) {
    const std::string digits = nb::cast<std::string>(nb::str(num_envs));
    throw nb::value_error(gym::too_many_envs_error(digits).c_str());
  }
  if (overflow < 0) options.num_envs = 0;
  gym::Config config;
  const std::string error = gym::make_config(options, config);
  if (!error.empty()) throw nb::value_error(error.c_str());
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
  m.attr("MIN_SIDE") = gym::kMinSide;
  m.attr("MAX_SIDE") = gym::kMaxSide;
  m.attr("MAX_SCRAMBLE") = gym::kMaxScramble;
  m.attr("MAX_EPISODE_STEPS") = gym::kMaxEpisodeSteps;
  m.def(
      "default_max_steps",
      [](std::int64_t side) {
        const std::string error = gym::side_error(side);
        if (!error.empty()) throw nb::value_error(error.c_str());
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
