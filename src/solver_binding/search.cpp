// The search entries of korvane_solver._native: one board, many, a bound, the fast solver.
#include "src/solver_binding/search.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "src/solver/board.h"
#include "src/solver/solve.h"
#include "src/solver_binding/convert.h"
#include "src/solver_binding/errors.h"
#include "src/solver_binding/fast_text.h"
#include "src/solver_binding/interrupt.h"
#include "src/solver_binding/result.h"
#include "src/solver_binding/rules.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::solver_binding {
namespace {

// Searches of boards up to 3x3 end within milliseconds (at most 181440 positions).
constexpr std::size_t kShortSearchSide = 3;
// Fast solutions up to this many letters take at most a few milliseconds.
constexpr std::uint64_t kShortFastLetters = std::uint64_t{1} << 20;

// A time limit the fast solver is given (0: none), by the rule of SearchOptions.
void check_time_limit(double time_limit) {
  solver::SearchOptions o;
  o.time_limit = time_limit;
  o.check();
}

solver::SearchResult search(nb::handle board_object, nb::handle heuristic, double weight,
                            double time_limit, nb::bytes cache_directory) {
  const solver::Board board = to_solvable_board(board_object);
  std::atomic<bool> cancel{false};
  const solver::SearchOptions o =
      to_options(heuristic, weight, time_limit, cache_directory, cancel);
  solver::SearchResult r;
  run_short_or_interruptible(
      board.side <= kShortSearchSide, [&] { r = solver::search(board, o); }, cancel, time_limit);
  return r;
}

nb::str solve_fast(nb::handle board_object, double time_limit) {
  check_time_limit(time_limit);
  const solver::Board board = to_solvable_board(board_object);
  require_text_fits(solver::fast_length_bound(board.side),
                    "a fast solution of a side-" + std::to_string(board.side) + " board");
  std::atomic<bool> cancel{false};
  std::string text;
  run_short_or_interruptible(
      solver::fast_length_bound(board.side) <= kShortFastLetters,
      [&] { text = solve_fast_text(board, time_limit, cancel); }, cancel, time_limit);
  return letters(text);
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
    out.append(letters(moves));
    moves = std::string();
  }
  return out;
}

nb::list search_many(nb::handle boards_object, nb::handle heuristic, double weight,
                     double time_limit, nb::handle thread_count, nb::bytes cache_directory) {
  const std::size_t threads = to_count(thread_count, "threads");
  std::atomic<bool> cancel{false};
  const solver::SearchOptions o =
      to_options(heuristic, weight, time_limit, cache_directory, cancel);
  const std::vector<solver::Board> boards = to_solvable_boards(boards_object);
  return run_many(boards.size(), threads, time_limit, cancel,
                  [&](std::size_t i) { return solver::search(boards[i], o).moves; });
}

nb::list solve_fast_many(nb::handle boards_object, double time_limit, nb::handle thread_count) {
  const std::size_t threads = to_count(thread_count, "threads");
  check_time_limit(time_limit);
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

unsigned lower_bound(nb::handle board_object, nb::handle heuristic, nb::bytes cache_directory) {
  const solver::Board board = to_board(board_object);
  std::atomic<bool> cancel{false};
  const solver::SearchOptions o = to_options(heuristic, 1, 0, cache_directory, cancel);
  unsigned value = 0;
  // The tables of the pattern heuristics may be built on first use: that is long work.
  const bool short_job = board.side <= kShortSearchSide ||
                         o.heuristic == solver::Heuristic::manhattan ||
                         o.heuristic == solver::Heuristic::linear_conflict;
  run_short_or_interruptible(
      short_job, [&] { value = solver::lower_bound(board, o); }, cancel, 0);
  return value;
}

}  // namespace

void init_search(nb::module_& m) {
  m.def("search", &search, "board"_a.none(), "heuristic"_a.none(), "weight"_a, "time_limit"_a,
        "cache_directory"_a, "The SearchResult of a search; time_limit 0: none.");
  m.def("solve_fast", &solve_fast, "board"_a.none(), "time_limit"_a,
        "The fast solver's solution as one str.");
  m.def("search_many", &search_many, "boards"_a.none(), "heuristic"_a.none(), "weight"_a,
        "time_limit"_a, "threads"_a, "cache_directory"_a,
        "search() of every board across threads: the moves.");
  m.def("solve_fast_many", &solve_fast_many, "boards"_a.none(), "time_limit"_a, "threads"_a,
        "solve_fast() of every board across threads.");
  m.def("lower_bound", &lower_bound, "board"_a.none(), "heuristic"_a.none(), "cache_directory"_a,
        "The heuristic's value for the board.");
  m.def("fast_length_bound", &solver::fast_length_bound, "side"_a,
        "The most moves the fast solver makes on a board of this side.");
  m.def("text_limit", &text_limit, "The most letters solve() builds into one str.");
  m.def(
      "hardware_threads", [] { return std::max(1u, std::thread::hardware_concurrency()); },
      "The native thread count of the machine.");
}

}  // namespace korvane::solver_binding
