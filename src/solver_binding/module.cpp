// korvane_solver._native: conversions and argument checks; search is src/solver's. The public
// API and its option checks are korvane_solver/__init__.py; this module trusts nothing it is
// given all the same and refuses bad values with the same texts.
#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "src/solver/board.h"
#include "src/solver/solve.h"
#include "src/solver/table_store.h"
#include "src/solver_binding/convert.h"
#include "src/solver_binding/errors.h"
#include "src/solver_binding/fast_text.h"
#include "src/solver_binding/interrupt.h"
#include "src/solver_binding/stream.h"
#include "src/solver_binding/tables.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::solver_binding {
namespace {

// A str of ASCII letters, copied once (PyUnicode_FromStringAndSize would decode it as UTF-8).
nb::str ascii_str(std::string_view text) {
  PyObject* s = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);  // new reference
  if (s == nullptr) throw nb::python_error();
  std::memcpy(PyUnicode_1BYTE_DATA(s), text.data(), text.size());
  return nb::steal<nb::str>(s);
}

// Searches of boards up to 3x3 end within milliseconds (at most 181440 positions).
constexpr std::size_t kShortSearchSide = 3;
// Fast solutions up to this many letters take at most a few milliseconds.
constexpr std::uint64_t kShortFastLetters = std::uint64_t{1} << 20;

void require_weight(double weight) {
  if (!(weight >= 1) || !std::isfinite(weight)) {
    throw InputError::value_error("weight must be a finite number >= 1");
  }
}

void require_time_limit(double time_limit) {
  if (!(time_limit >= 0)) throw InputError::value_error("time_limit must be positive");
}

solver::SearchOptions options(const std::optional<std::string>& heuristic, double weight,
                              double time_limit, const std::atomic<bool>& cancel) {
  require_weight(weight);
  require_time_limit(time_limit);
  solver::SearchOptions o;
  o.heuristic = to_heuristic(heuristic);
  o.weight = weight;
  o.time_limit = std::min(time_limit, 1e9);  // longer is "none" in practice; no clock overflow
  o.cancel = &cancel;
  return o;
}

std::vector<solver::Board> to_solvable_boards(nb::handle boards) {
  if (PyUnicode_Check(boards.ptr()) || !PySequence_Check(boards.ptr())) {
    throw InputError::type_error("boards must be a sequence of boards, not " +
                                 std::string(Py_TYPE(boards.ptr())->tp_name));
  }
  PyObject* tuple = PySequence_Tuple(boards.ptr());  // new reference, NULL with an error set
  if (tuple == nullptr) throw nb::python_error();
  const nb::tuple items = nb::steal<nb::tuple>(tuple);
  std::vector<solver::Board> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    try {
      out.push_back(to_solvable_board(items[i]));
    } catch (const InputError& e) {
      throw e.prefixed("boards[" + std::to_string(i) + "]");
    }
  }
  return out;
}

void require_threads(std::size_t threads) {
  if (threads == 0) throw InputError::value_error("threads must be at least 1");
}

nb::tuple search(nb::handle board_object, const std::optional<std::string>& heuristic,
                 double weight, double time_limit) {
  const solver::Board board = to_solvable_board(board_object);
  std::atomic<bool> cancel{false};
  const solver::SearchOptions o = options(heuristic, weight, time_limit, cancel);
  solver::SearchResult r;
  run_short_or_interruptible(
      board.side <= kShortSearchSide, [&] { r = solver::search(board, o); }, cancel, time_limit);
  const std::string_view name = solver::heuristic_name(r.heuristic);
  return nb::make_tuple(ascii_str(r.moves), r.nodes, r.seconds, nb::str(name.data(), name.size()),
                        r.lower_bound);
}

nb::str solve_fast(nb::handle board_object, double time_limit) {
  require_time_limit(time_limit);
  const solver::Board board = to_solvable_board(board_object);
  require_text_fits(solver::fast_length_bound(board.side),
                    "a fast solution of a side-" + std::to_string(board.side) + " board");
  std::atomic<bool> cancel{false};
  std::string text;
  run_short_or_interruptible(
      solver::fast_length_bound(board.side) <= kShortFastLetters,
      [&] { text = solve_fast_text(board, time_limit, cancel); }, cancel, time_limit);
  return ascii_str(text);
}

// Runs job(i) for every board on up to `threads` threads; the results in input order. A
// failure stops the other boards (through `cancel`) and is raised.
template <class Job>
nb::list run_many(std::size_t count, std::size_t threads, double time_limit,
                  std::atomic<bool>& cancel, Job job) {
  std::vector<std::string> results(count);
  std::atomic<std::size_t> next{0};
  if (count > 0) {
    run_interruptible(
        std::min(threads, count),
        [&](std::size_t) {
          for (std::size_t i = next++; i < count && !cancel.load(); i = next++) {
            results[i] = job(i);
          }
        },
        cancel, time_limit);
  }
  nb::list out;
  for (std::string& moves : results) {
    out.append(ascii_str(moves));
    moves = std::string();
  }
  return out;
}

nb::list search_many(nb::handle boards_object, const std::optional<std::string>& heuristic,
                     double weight, double time_limit, std::size_t threads) {
  require_threads(threads);
  std::atomic<bool> cancel{false};
  const solver::SearchOptions o = options(heuristic, weight, time_limit, cancel);
  const std::vector<solver::Board> boards = to_solvable_boards(boards_object);
  return run_many(boards.size(), threads, time_limit, cancel,
                  [&](std::size_t i) { return solver::search(boards[i], o).moves; });
}

nb::list solve_fast_many(nb::handle boards_object, double time_limit, std::size_t threads) {
  require_threads(threads);
  require_time_limit(time_limit);
  const std::vector<solver::Board> boards = to_solvable_boards(boards_object);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const std::uint64_t bound = solver::fast_length_bound(boards[i].side);
    require_text_fits(bound, "boards[" + std::to_string(i) + "]: a fast solution of a side-" +
                                 std::to_string(boards[i].side) + " board");
    total = std::min(total + bound, std::numeric_limits<std::uint64_t>::max() / 2);
  }
  require_text_fits(
      total, "the fast solutions of these " + std::to_string(boards.size()) + " boards together");
  std::atomic<bool> cancel{false};
  return run_many(boards.size(), threads, time_limit, cancel,
                  [&](std::size_t i) { return solve_fast_text(boards[i], time_limit, cancel); });
}

unsigned lower_bound(nb::handle board_object, const std::optional<std::string>& heuristic) {
  const solver::Board board = to_board(board_object);
  const solver::Heuristic h = to_heuristic(heuristic);
  std::atomic<bool> cancel{false};
  unsigned value = 0;
  // The tables of the pattern heuristics may be built on first use: that is long work.
  const bool short_job = board.side <= kShortSearchSide || h == solver::Heuristic::manhattan ||
                         h == solver::Heuristic::linear_conflict;
  run_short_or_interruptible(
      short_job,
      [&] {
        solver::SearchOptions o;
        o.heuristic = h;
        o.cancel = &cancel;
        o.cache_directory = solver::cache_directory();
        value = solver::lower_bound(board, o);
      },
      cancel, 0);
  return value;
}

void init_stream(FastStream* self, nb::handle board, std::size_t chunk) {
  if (chunk == 0) throw InputError::value_error("chunk must be at least 1");
  new (self) FastStream(to_solvable_board(board), chunk);
}

nb::str next_chunk(FastStream& stream) {
  std::string chunk;
  if (!stream.next(chunk)) throw nb::stop_iteration();
  return ascii_str(chunk);
}

}  // namespace
}  // namespace korvane::solver_binding

NB_MODULE(_native, m) {
  namespace sb = korvane::solver_binding;
  sb::register_translator();
  m.doc() = "Native search for korvane_solver";

  m.def("heuristic_names", &sb::heuristic_names,
        "The heuristic names this build knows: side-independent ones, then by side.");
  m.def(
      "is_solvable",
      [](nb::handle board) { return korvane::solver::is_solvable(sb::to_board(board)); }, "board"_a,
      "Whether the board's goal can be reached.");
  m.def("search", &sb::search, "board"_a, "heuristic"_a.none(), "weight"_a, "time_limit"_a,
        "(moves, nodes, seconds, heuristic, lower_bound) of a search; time_limit 0: none.");
  m.def("solve_fast", &sb::solve_fast, "board"_a, "time_limit"_a,
        "The fast solver's solution as one str.");
  m.def("search_many", &sb::search_many, "boards"_a, "heuristic"_a.none(), "weight"_a,
        "time_limit"_a, "threads"_a, "search() of every board across threads: the moves.");
  m.def("solve_fast_many", &sb::solve_fast_many, "boards"_a, "time_limit"_a, "threads"_a,
        "solve_fast() of every board across threads.");
  m.def("lower_bound", &sb::lower_bound, "board"_a, "heuristic"_a.none(),
        "The heuristic's value for the board.");
  m.def("fast_length_bound", &korvane::solver::fast_length_bound, "side"_a,
        "The most moves the fast solver makes on a board of this side.");
  m.def("text_limit", &sb::text_limit, "The most letters solve() builds into one str.");
  m.def(
      "hardware_threads", [] { return std::max(1u, std::thread::hardware_concurrency()); },
      "The native thread count of the machine.");

  nb::class_<sb::FastStream>(m, "FastStream", "The fast solver's solution in chunks.")
      .def("__init__", &sb::init_stream, "board"_a, "chunk"_a)
      .def("__iter__", [](nb::handle self) { return nb::borrow(self); })
      .def("__next__", &sb::next_chunk)
      .def("close", &sb::FastStream::close, "Stops the producer; the stream ends.");

  sb::define_tables(m);
}
