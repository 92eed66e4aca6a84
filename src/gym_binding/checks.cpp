// The argument checks of korvane_gym._native; board checks reuse the solver's texts.
#include "src/gym_binding/checks.h"

#include <nanobind/stl/string.h>

#include <span>

#include "src/common/board_rules.h"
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

namespace {

// The first fault of rows*cols values, in the words of solver/board_check.h, on boards that are
// not square: a value out of range, else a repeated one with the smallest missing.
// TODO(shapes): the solver's make_board takes a shape once boards of every shape reach it; this
// then goes.
std::string values_error(common::Shape shape, std::span<const std::int64_t> values) {
  const std::size_t n = shape.cells();
  const auto at = [&](std::size_t i) {
    return "(" + std::to_string(shape.row_of(i)) + ", " + std::to_string(shape.col_of(i)) + ")";
  };
  const auto name = [](std::int64_t v) {
    return v == 0 ? std::string("the blank") : "tile " + std::to_string(v);
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (values[i] < 0 || static_cast<std::uint64_t>(values[i]) >= n) {
      return "cell " + at(i) + " holds " + std::to_string(values[i]) + ", expected 0 to " +
             std::to_string(n - 1);
    }
  }
  std::vector<std::size_t> first(n, n);  // where each value was first seen; n for none yet
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::size_t>(values[i]);
    if (first[v] == n) {
      first[v] = i;
      continue;
    }
    // n values in range with a repeat: at least one is absent; name the smallest.
    std::vector<bool> present(n, false);
    for (const std::int64_t u : values) present[static_cast<std::size_t>(u)] = true;
    std::int64_t missing = 0;
    while (present[static_cast<std::size_t>(missing)]) ++missing;
    return name(static_cast<std::int64_t>(v)) + " appears twice, at " + at(first[v]) + " and " +
           at(i) + ", and " + name(missing) + " is missing";
  }
  return "";
}

// How a goal is named to users: "blank-last" (the standard goal), "blank-first" (0 then 1..n-1)
// or its rows, "1 2 3/4 0 5".
std::string goal_name(common::Shape shape, gym::Goal goal) {
  if (goal.empty()) return "blank-last";
  bool first = true;
  for (std::size_t i = 0; i < goal.size(); ++i) first = first && goal[i] == i;
  if (first) return "blank-first";
  std::string text;
  for (std::size_t i = 0; i < goal.size(); ++i) {
    if (i > 0) text += shape.col_of(i) == 0 ? "/" : " ";
    text += std::to_string(goal[i]);
  }
  return text;
}

}  // namespace

std::string board_error(common::Shape shape, gym::Goal goal, BoardValues values,
                        std::vector<std::uint8_t>& cells) {
  const std::size_t n = shape.cells();
  if (values.shape(0) != n) return "board must hold rows*cols values";
  const std::span<const std::int64_t> given(values.data(), n);
  std::string error;
  if (shape.square() && goal.empty()) {
    solver::Board board;
    error = solver::make_board(shape.rows, given, board);
    if (error.empty()) error = solver::unsolvable_reason(board);
  } else {
    error = values_error(shape, given);
  }
  if (!error.empty()) return error;
  cells.assign(given.begin(), given.end());
  if (!gym::solvable(shape, goal, cells.data())) {
    error = "the board cannot be solved: it cannot reach the goal " + goal_name(shape, goal);
    if (shape.line()) error += " (on a single row or column the tiles keep their order)";
  }
  return error;
}

void init_checks(nb::module_& m) {
  m.attr("MIN_SIDE") = gym::kMinSide;
  m.attr("MAX_SIDE") = gym::kMaxSide;
  m.attr("MAX_SCRAMBLE") = gym::kMaxScramble;
  m.attr("MAX_EPISODE_STEPS") = gym::kMaxEpisodeSteps;
  m.def(
      "default_max_steps",
      [](std::int64_t rows, std::int64_t cols) {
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
        if (goal.shape(0) != 0 && !error.empty()) throw nb::value_error(error.c_str());
        const std::vector<std::uint8_t> goal_cells(goal.data(), goal.data() + goal.shape(0));
        std::vector<std::uint8_t> cells;
        return board_error(shape, goal_cells, values, cells);
      },
      "rows"_a, "cols"_a, "values"_a, "goal"_a,
      "\"\" for a valid board of rows*cols values in row order that reaches the goal (none: the "
      "standard one), else why not.");
}

}  // namespace korvane::gym_binding
