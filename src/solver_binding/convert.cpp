// Python boards to checked solver boards, and heuristic names to Heuristic values.
#include "src/solver_binding/convert.h"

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

// The cell's value; out-of-range values are refused here, in row order with the type faults.
std::int64_t read_cell(PyObject* cell, std::size_t side, std::size_t index) {
  auto refuse_type = [&] {
    return InputError::type_error("cell " + solver::cell_position(side, index) +
                                  " must be an int, not " + type_name(cell));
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
  const std::size_t n = side * side;
  if (overflow != 0 || v < 0 || static_cast<unsigned long long>(v) >= n) {
    throw InputError::value_error(
        solver::value_range_error(common::Shape{side, side}, index, nb::repr(number).c_str()));
  }
  return v;
}

// Rows all `columns` long make a square only when there are as many.
void check_square(std::size_t rows, std::size_t columns) {
  if (columns != rows) {
    throw InputError::value_error("board must be square, found " + std::to_string(rows) +
                                  (rows == 1 ? " row of " : " rows of ") + cells_text(columns));
  }
}

}  // namespace

void check_row_count(std::size_t rows) {
  if (rows == 0) throw InputError::value_error("board has no rows, expected at least 1");
  if (rows > solver::kMaxSide) throw InputError::memory_error(solver::side_too_large_error(rows));
}

solver::Board to_board(nb::handle board) {
  const nb::tuple rows = as_tuple(board.ptr(), [&] {
    return "board must be a sequence of rows, not " + type_name(board.ptr());
  });
  const std::size_t side = rows.size();
  check_row_count(side);
  std::vector<nb::tuple> row_items;
  row_items.reserve(side);
  for (std::size_t r = 0; r < side; ++r) {
    PyObject* row = PyTuple_GET_ITEM(rows.ptr(), r);
    row_items.push_back(as_tuple(row, [&] {
      return "board row " + std::to_string(r) + " must be a sequence of ints, not " +
             type_name(row);
    }));
  }
  // Rows all of one length other than the row count: a rectangle, the wrong shape. Rows of
  // different lengths: a malformed board, named by the first row that is not side long.
  const std::size_t first_length = row_items[0].size();
  bool same_length = true;
  for (const nb::tuple& row : row_items) same_length = same_length && row.size() == first_length;
  if (same_length) check_square(side, first_length);
  for (std::size_t r = 0; r < side; ++r) {
    if (row_items[r].size() != side) {
      throw InputError::type_error("board row " + std::to_string(r) + " has " +
                                   cells_text(row_items[r].size()) + ", expected " +
                                   std::to_string(side));
    }
  }
  std::vector<std::int64_t> values(side * side);
  for (std::size_t r = 0; r < side; ++r) {
    for (std::size_t c = 0; c < side; ++c) {
      const std::size_t i = r * side + c;
      values[i] = read_cell(PyTuple_GET_ITEM(row_items[r].ptr(), c), side, i);
    }
  }
  row_items.clear();
  solver::Board out;
  std::string fault = solver::make_board(side, values, out);
  if (!fault.empty()) throw InputError::value_error(std::move(fault));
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

solver::Board to_solvable_board(nb::handle board) {
  solver::Board out = to_board(board);
  std::string reason = solver::unsolvable_reason(out);
  if (!reason.empty()) throw InputError::value_error(std::move(reason));
  return out;
}

CheckedBoards to_solvable_boards(nb::handle boards) {
  if (PyUnicode_Check(boards.ptr()) || !PySequence_Check(boards.ptr())) {
    throw InputError::type_error("boards must be a sequence of boards, not " +
                                 type_name(boards.ptr()));
  }
  PyObject* tuple = PySequence_Tuple(boards.ptr());  // new reference, NULL with an error set
  if (tuple == nullptr) throw nb::python_error();
  const nb::tuple items = nb::steal<nb::tuple>(tuple);
  CheckedBoards out;
  out.boards.resize(items.size());
  out.faults.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    try {
      out.boards[i] = to_solvable_board(items[i]);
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
      "is_solvable", [](nb::handle board) { return solver::is_solvable(to_board(board)); },
      "board"_a.none(), "Whether the board's goal can be reached.");
  m.def("check_row_count", &check_row_count, "rows"_a,
        "Refuses a row count no board has, with the texts of a board of lists.");
  m.def("check_array_size", &check_array_size, "cells"_a,
        "Refuses an array too large to turn into lists (MemoryError).");
}

}  // namespace korvane::solver_binding
