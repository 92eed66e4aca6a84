// The argument checks of korvane_gym._native; board checks reuse the solver's texts.
#include "src/gym_binding/checks.h"

#include <nanobind/stl/string.h>

#include <span>
#include <utility>

#include "src/common/board_rules.h"
#include "src/solver/board_check.h"
#include "src/solver/goal.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::gym_binding {

// Turns what Python passes into checked C++ values, or throws the exception that Python will see.
// Integers of any size go through CPython's conversions that report overflow, so a number too
// large for the C++ type can still be named in the message. The order of checks is shape, then
// goal, then board, because each later check relies on the earlier ones. The C++ board_error()
// serves both Batch.set_board and the module function of the same name, which adds the shape and
// goal checks in front of it.
int to_int64(nb::handle value, std::int64_t& out) {
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  // The call gives -1 for the number -1, for an overflow and for a failure, and only a failure
  // sets a Python error. After an overflow `out` is thus -1, and the return value alone tells the
  // caller.
  if (v == -1 && PyErr_Occurred()) throw nb::python_error();
  out = v;
  return overflow;
}

gym::Config batch_config(std::int64_t rows, std::int64_t cols, nb::handle num_envs,
                         std::int64_t reward, std::int64_t obs, std::int64_t max_steps,
                         std::int64_t scramble, bool autoreset, BoardValues goal) {
  gym::Options options;
  options.rows = rows;
  options.cols = cols;
  options.goal.assign(goal.data(), goal.data() + goal.shape(0));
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
  // to_int64() left -1 here, so a count such as -2^70 goes on to make_config() as a plain 0.
  if (overflow < 0) options.num_envs = 0;
  gym::Config config;
  const std::string error = gym::make_config(options, config);
  if (!error.empty()) throw nb::value_error(error.c_str());
  return config;
}

std::size_t env_index(const gym::Batch& batch, std::int64_t env) {
  // The sign is tested first because the cast would turn -1 into 2^64-1. Negative indices do not
  // count from the end as in Python lists: with 4 environments 0 to 3 pass, and both -1 and 4 are
  // refused.
  if (env < 0 || static_cast<std::uint64_t>(env) >= batch.num_envs()) {
    throw nb::index_error(("environment index " + std::to_string(env) + " out of range 0 to " +
                           std::to_string(batch.num_envs() - 1))
                              .c_str());
  }
  return static_cast<std::size_t>(env);
}

std::int64_t to_action(PyObject* action) {
  nb::object index;
  // An exact int skips the __index__ call. A bool is a subclass of int, so it fails this test, and
  // the next one shuts it out by name: True ends in the TypeError and is not taken as 1.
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
    // The text is made from the Python integer, since `value` is only -1 after an overflow; 2^70
    // is shown with all its digits.
    const std::string text = nb::cast<std::string>(nb::str(index));
    throw nb::value_error(("action must be 0 to 3 (U, D, L, R), got " + text).c_str());
  }
  return value;
}

std::string board_error(common::Shape shape, gym::Goal goal, BoardValues values,
                        std::vector<std::uint8_t>& cells) {
  const std::size_t n = shape.cells();
  // Must come first: the span below covers n values whatever the array's real length.
  if (values.shape(0) != n) return "board must hold rows*cols values";
  const std::span<const std::int64_t> given(values.data(), n);
  // The solver's rules and texts: the values, then whether the board reaches the goal.
  solver::Board board;
  std::string error = solver::make_board(shape, given, board);
  if (error.empty()) {
    solver::Board target;  // without cells: the standard goal
    if (!goal.empty()) target = solver::Board{shape.rows, shape.cols, {goal.begin(), goal.end()}};
    error = solver::unsolvable_to(board, solver::normalized_goal(std::move(target)));
  }
  if (!error.empty()) return error;
  // Narrowing to bytes loses nothing, as make_board() has refused values outside 0..n-1 and n is
  // at most 256. On a fault `cells` stays as the caller passed it.
  cells.assign(given.begin(), given.end());
  return "";
}

void init_checks(nb::module_& m) {
  m.attr("MIN_SIDE") = gym::kMinSide;
  m.attr("MAX_SIDE") = gym::kMaxSide;
  m.attr("MAX_SCRAMBLE") = gym::kMaxScramble;
  m.attr("MAX_EPISODE_STEPS") = gym::kMaxEpisodeSteps;
  m.def(
      "default_max_steps",
      [](std::int64_t rows, std::int64_t cols) {
        // Checked before the casts below, which would turn a negative side into a huge one.
        const std::string error = gym::shape_error(rows, cols);
        if (!error.empty()) throw nb::value_error(error.c_str());
        return gym::default_max_steps(
            common::Shape{static_cast<std::size_t>(rows), static_cast<std::size_t>(cols)});
      },
      "rows"_a, "cols"_a, "The default step limit of an episode on this shape.");
  m.def(
      "goal_error",
      [](std::int64_t rows, std::int64_t cols, BoardValues goal) {
        std::string error = gym::shape_error(rows, cols);
        if (!error.empty()) throw nb::value_error(error.c_str());
        // The product is formed only once both sides have passed the shape check.
        const auto cells = static_cast<std::size_t>(rows * cols);
        return gym::goal_error(std::span<const std::int64_t>(goal.data(), goal.shape(0)), cells);
      },
      "rows"_a, "cols"_a, "goal"_a,
      "\"\" for a goal of rows*cols values in row order, else why not.");
  m.def(
      "board_error",
      [](std::int64_t rows, std::int64_t cols, BoardValues values, BoardValues goal) {
        std::string error = gym::shape_error(rows, cols);
        if (!error.empty()) throw nb::value_error(error.c_str());
        const common::Shape shape{static_cast<std::size_t>(rows), static_cast<std::size_t>(cols)};
        error = gym::goal_error(std::span<const std::int64_t>(goal.data(), goal.shape(0)),
                                shape.cells());
        // goal_error() was asked about an empty goal too, but its answer counts only when values
        // were given: an empty goal means the standard one here.
        if (goal.shape(0) != 0 && !error.empty()) throw nb::value_error(error.c_str());
        const std::vector<std::uint8_t> goal_cells(goal.data(), goal.data() + goal.shape(0));
        std::vector<std::uint8_t> cells;
        // Python gets only the text; the cells are filled for the C++ signature and dropped.
        return board_error(shape, goal_cells, values, cells);
      },
      "rows"_a, "cols"_a, "values"_a, "goal"_a,
      "\"\" for a valid board of rows*cols values in row order that reaches the goal (none: the "
      "standard one), else why not.");
}

}  // namespace korvane::gym_binding
