// Python boards to checked solver boards, and heuristic names to Heuristic values.
#include "src/solver_binding/convert.h"

#include <nanobind/stl/string.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "src/common/system.h"
#include "src/solver/board_check.h"
#include "src/solver/options.h"
#include "src/solver_binding/errors.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::solver_binding {
namespace {

// The heuristics a caller names: all but automatic, which None asks for.
std::span<const solver::HeuristicInfo> named_heuristics() {
  const std::span<const solver::HeuristicInfo> all = solver::heuristics();
  return all.subspan(1);  // automatic is first
}

std::string type_name(PyObject* o) {
  return Py_TYPE(o)->tp_name;
}

bool is_text(PyObject* o) {
  return PyUnicode_Check(o) || PyBytes_Check(o) || PyByteArray_Check(o);
}

// A new tuple holding the items of `o`; a non-sequence is refused with refusal()'s text (made
// only then: boards are converted by the thousand in solve_many).
template <class Refusal>
nb::tuple as_tuple(PyObject* o, const Refusal& refusal) {
  if (is_text(o) || !PySequence_Check(o)) throw InputError::type_error(refusal());
  PyObject* t = PySequence_Tuple(o);  // new reference, NULL with an error set
  if (t == nullptr) throw nb::python_error();
  return nb::steal<nb::tuple>(t);
}

std::string cells_text(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " cell" : " cells");
}

// Python's bool and numpy's bool scalar (which numpy names "numpy.bool" or "numpy.bool_").
bool is_boolean(PyObject* o) {
  if (PyBool_Check(o)) return true;
  const std::string_view name = Py_TYPE(o)->tp_name;
  return name == "numpy.bool" || name == "numpy.bool_";
}

// What is being read: a board, or a goal (whose texts say so).
struct Subject {
  bool goal = false;
  const char* name() const { return goal ? "goal" : "board"; }
  // A fault of a cell or of the values, as board_check words it for a board.
  std::string fault(std::string text) const { return goal ? solver::goal_fault(text) : text; }
};

// The cell's value; out-of-range values are refused here, in row order with the type faults.
std::int64_t read_cell(PyObject* cell, common::Shape shape, std::size_t index, Subject subject) {
  auto refuse_type = [&] {
    return InputError::type_error(subject.fault("cell " + solver::cell_position(shape, index) +
                                                " must be an int, not " + type_name(cell)));
  };
  nb::object number;
  if (PyLong_Check(cell) && !PyBool_Check(cell)) {
    number = nb::borrow(cell);
  } else if (is_boolean(cell) || PyFloat_Check(cell) || !PyIndex_Check(cell)) {
    throw refuse_type();
  } else {
    PyObject* index_value = PyNumber_Index(cell);  // new reference, NULL with an error set
    if (index_value == nullptr) throw nb::python_error();
    number = nb::steal(index_value);
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (v == -1 && PyErr_Occurred()) throw nb::python_error();
  if (overflow != 0 || v < 0 || static_cast<unsigned long long>(v) >= shape.cells()) {
    throw InputError::value_error(
        subject.fault(solver::value_range_error(shape, index, nb::repr(number).c_str())));
  }
  return v;
}

// The length of a row not yet read, for the text of a shape too large; 0 when it has none.
std::size_t row_length(PyObject* row) {
  if (is_text(row) || !PySequence_Check(row)) return 0;
  const Py_ssize_t n = PySequence_Size(row);
  if (n < 0) {
    PyErr_Clear();
    return 0;
  }
  return static_cast<std::size_t>(n);
}

void check_rows(std::size_t rows, std::size_t first_length, Subject subject) {
  if (rows == 0) {
    throw InputError::value_error(std::string(subject.name()) +
                                  " has no rows, expected at least 1");
  }
  if (rows > solver::kMaxSide) {
    throw InputError::memory_error(
        subject.fault(solver::shape_too_large_error({rows, first_length})));
  }
}

void check_columns(std::size_t rows, std::size_t cols, Subject subject) {
  if (cols == 0) {
    throw InputError::value_error(std::string(subject.name()) +
                                  " row 0 has no cells, expected at least 1");
  }
  if (cols > solver::kMaxSide) {
    throw InputError::memory_error(subject.fault(solver::shape_too_large_error({rows, cols})));
  }
}

solver::Board read_board(nb::handle board, Subject subject) {
  const nb::tuple rows = as_tuple(board.ptr(), [&] {
    return std::string(subject.name()) + " must be a sequence of rows, not " +
           type_name(board.ptr());
  });
  const std::size_t row_count = rows.size();
  check_rows(row_count, row_count == 0 ? 0 : row_length(PyTuple_GET_ITEM(rows.ptr(), 0)), subject);
  std::vector<nb::tuple> row_items;
  row_items.reserve(row_count);
  for (std::size_t r = 0; r < row_count; ++r) {
    PyObject* row = PyTuple_GET_ITEM(rows.ptr(), r);
    row_items.push_back(as_tuple(row, [&] {
      return std::string(subject.name()) + " row " + std::to_string(r) +
             " must be a sequence of ints, not " + type_name(row);
    }));
    // The first row sets the width, checked before the other rows are copied.
    if (r == 0) check_columns(row_count, row_items[0].size(), subject);
  }
  // Rows of different lengths: a malformed board, named by the first row not as long as the
  // first.
  const common::Shape shape{row_count, row_items[0].size()};
  for (std::size_t r = 1; r < row_count; ++r) {
    if (row_items[r].size() != shape.cols) {
      throw InputError::type_error(std::string(subject.name()) + " row " + std::to_string(r) +
                                   " has " + cells_text(row_items[r].size()) + ", expected " +
                                   std::to_string(shape.cols));
    }
  }
  std::vector<std::int64_t> values(shape.cells());
  for (std::size_t r = 0; r < shape.rows; ++r) {
    for (std::size_t c = 0; c < shape.cols; ++c) {
      const std::size_t i = r * shape.cols + c;
      values[i] = read_cell(PyTuple_GET_ITEM(row_items[r].ptr(), c), shape, i, subject);
    }
  }
  row_items.clear();
  solver::Board out;
  std::string fault = solver::make_board(shape, values, out);
  if (!fault.empty()) throw InputError::value_error(subject.fault(std::move(fault)));
  return out;
}

}  // namespace

void check_shape(std::size_t rows, std::size_t cols, const std::string& subject) {
  const Subject s{subject == "goal"};
  check_rows(rows, cols, s);
  check_columns(rows, cols, s);
}

solver::Board to_board(nb::handle board) {
  return read_board(board, Subject{});
}

GoalOption::GoalOption(nb::handle goal) {
  if (goal.is_none()) return;
  if (PyUnicode_Check(goal.ptr())) {
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(goal.ptr(), &size);  // NULL: no UTF-8 form
    if (text != nullptr && solver::parse_goal_name({text, static_cast<std::size_t>(size)}, name_)) {
      kind_ = Kind::named;
      return;
    }
    PyErr_Clear();
    throw InputError::value_error(solver::unknown_goal_error(to_text(nb::repr(goal))));
  }
  if (is_text(goal.ptr()) || !PySequence_Check(goal.ptr())) {
    throw InputError::type_error("goal must be a str, a board or None, not " +
                                 type_name(goal.ptr()));
  }
  board_ = read_board(goal, Subject{true});
  kind_ = Kind::board;
}

solver::Board GoalOption::for_shape(common::Shape shape) const {
  switch (kind_) {
    case Kind::standard:
      return {};
    case Kind::named:
      return solver::named_goal(shape, name_);
    case Kind::board:
      break;
  }
  if (std::string why = solver::goal_shape_error(shape, board_.shape()); !why.empty()) {
    throw InputError::value_error(std::move(why));
  }
  return board_;
}

Request to_request(nb::handle board, const GoalOption& goal) {
  Request out;
  out.board = to_board(board);
  out.goal = goal.for_shape(out.board.shape());
  return out;
}

void check_array_size(std::size_t cells) {
  // As nested lists each cell is a pointer and, past the small ints, an int object: an array
  // whose lists would not fit is refused before they are made.
  constexpr double kListBytesPerCell = 8 + 32;
  const double needed = static_cast<double>(cells) * kListBytesPerCell;
  const std::uint64_t free = common::available_memory();
  if (free != 0 && needed > static_cast<double>(free)) {
    throw InputError::memory_error("an array of " + std::to_string(cells) + " cells needs about " +
                                   std::to_string(static_cast<std::uint64_t>(needed / (1 << 20))) +
                                   " MB as lists of ints, " + std::to_string(free >> 20) +
                                   " MB are available");
  }
}

Request to_solvable_request(nb::handle board, const GoalOption& goal) {
  Request out = to_request(board, goal);
  std::string reason = solver::unsolvable_to(out.board, out.goal);
  if (!reason.empty()) throw InputError::value_error(std::move(reason));
  return out;
}

CheckedBoards to_solvable_boards(nb::handle boards, const GoalOption& goal) {
  if (PyUnicode_Check(boards.ptr()) || !PySequence_Check(boards.ptr())) {
    throw InputError::type_error("boards must be a sequence of boards, not " +
                                 type_name(boards.ptr()));
  }
  PyObject* tuple = PySequence_Tuple(boards.ptr());  // new reference, NULL with an error set
  if (tuple == nullptr) throw nb::python_error();
  const nb::tuple items = nb::steal<nb::tuple>(tuple);
  CheckedBoards out;
  out.requests.resize(items.size());
  out.faults.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    try {
      out.requests[i] = to_solvable_request(items[i], goal);
    } catch (const InputError&) {
      out.faults[i] = std::current_exception();
    }
  }
  return out;
}

std::string to_text(nb::handle text) {
  // surrogateescape gives back the bytes of a name Python decoded with it (os.fsdecode).
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  if (bytes == nullptr) {
    PyErr_Clear();
    bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "backslashreplace");
    if (bytes == nullptr) throw nb::python_error();
  }
  const nb::bytes held = nb::steal<nb::bytes>(bytes);
  return std::string(held.c_str(), held.size());
}

solver::Heuristic to_heuristic(nb::handle name) {
  if (name.is_none()) return solver::Heuristic::automatic;
  if (!PyUnicode_Check(name.ptr())) {
    throw InputError::type_error("heuristic must be a str or None, not " + type_name(name.ptr()));
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name.ptr(), &size);  // NULL: no UTF-8 form
  solver::Heuristic h{};
  if (text != nullptr && solver::parse_heuristic({text, static_cast<std::size_t>(size)}, h) &&
      h != solver::Heuristic::automatic) {
    return h;
  }
  PyErr_Clear();
  std::string known;
  for (const solver::HeuristicInfo& info : named_heuristics()) {
    known += (known.empty() ? "" : ", ") + std::string(info.name);
  }
  throw InputError::value_error("unknown heuristic " + to_text(nb::repr(name)) +
                                ", expected one of: " + known +
                                " (or None to choose automatically)");
}

solver::SearchOptions to_options(nb::handle heuristic, double weight, double time_limit,
                                 nb::bytes cache_directory, const std::atomic<bool>& cancel) {
  solver::SearchOptions o;
  o.heuristic = to_heuristic(heuristic);
  o.weight = weight;
  o.time_limit = time_limit;
  o.cancel = &cancel;
  o.cache_directory.assign(cache_directory.c_str(), cache_directory.size());
  o.check();
  return o;
}

void init_convert(nb::module_& m) {
  using solver::HeuristicInfo;
  nb::class_<HeuristicInfo>(m, "HeuristicInfo", "A heuristic and the sides it serves.")
      .def_prop_ro(
          "name", [](const HeuristicInfo& i) { return nb::str(i.name.data(), i.name.size()); },
          "Its name as the API spells it.")
      .def_ro("min_side", &HeuristicInfo::min_side, "The smallest side it serves.")
      .def_ro("max_side", &HeuristicInfo::max_side, "The largest side it serves.")
      .def_ro("tables", &HeuristicInfo::tables, "Whether it reads pattern-table files.");
  m.def(
      "heuristics",
      [] {
        nb::list out;
        for (const HeuristicInfo& info : named_heuristics()) out.append(nb::cast(info));
        return out;
      },
      "The heuristics one names: the side-independent ones, then by side.");
  m.def(
      "is_solvable",
      [](nb::handle board, nb::handle goal) {
        const Request r = to_request(board, GoalOption(goal));
        return solver::unsolvable_to(r.board, r.goal).empty();
      },
      "board"_a.none(), "goal"_a.none(), "Whether the goal can be reached from the board.");
  m.def("check_shape", &check_shape, "rows"_a, "cols"_a, "subject"_a,
        "Refuses a shape no board (or goal) has, with the texts of one of lists.");
  m.def("check_array_size", &check_array_size, "cells"_a,
        "Refuses an array too large to turn into lists (MemoryError).");
}

}  // namespace korvane::solver_binding
