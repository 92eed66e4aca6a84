// The search entries of korvane_solver._native: one board, many, a bound, the fast solver.
#include "src/solver_binding/search.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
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

// Searches of boards of up to 9 cells (3x3, 2x4, 1x9, ...) end within milliseconds (at most
// 181440 positions).
constexpr std::size_t kShortSearchCells = 9;
// Fast solutions up to this many letters take at most a few milliseconds.
constexpr std::uint64_t kShortFastLetters = std::uint64_t{1} << 20;

// A time limit the fast solver is given (0: none), by the rule of SearchOptions.
void check_time_limit(double time_limit) {
  solver::SearchOptions o;
  o.time_limit = time_limit;
  o.check();
}

solver::SearchResult search(nb::handle board_object, nb::handle heuristic, double weight,
                            double time_limit, nb::bytes cache_directory, nb::handle goal) {
  Request request = to_solvable_request(board_object, GoalOption(goal));
  std::atomic<bool> cancel{false};
  solver::SearchOptions o = to_options(heuristic, weight, time_limit, cache_directory, cancel);
  o.goal = std::move(request.goal);
  const solver::Board& board = request.board;
  solver::SearchResult r;
  run_short_or_interruptible(
      board.cells.size() <= kShortSearchCells, [&] { r = solver::search(board, o); }, cancel,
      time_limit);
  return r;
}

// The bound on a fast solution's length, refused up front when no str could hold it.
std::uint64_t fitting_fast_bound(const Request& r) {
  const std::uint64_t bound = solver::fast_length_bound(r.board.rows, r.board.cols, r.goal);
  const std::string shape = r.board.rows == r.board.cols
                                ? "side-" + std::to_string(r.board.rows)
                                : std::to_string(r.board.rows) + "x" + std::to_string(r.board.cols);
  require_text_fits(bound, "a fast solution of a " + shape + " board");
  return bound;
}

// The anytime search: its first solution is the fast solver's, refused up front when it might
// not fit in a str as solve_fast's is.
solver::SearchResult search_anytime(nb::handle board_object, nb::handle heuristic,
                                    double time_limit, nb::bytes cache_directory, nb::handle goal) {
  Request request = to_solvable_request(board_object, GoalOption(goal));
  std::atomic<bool> cancel{false};
  solver::SearchOptions o = to_options(heuristic, 1, time_limit, cache_directory, cancel);
  fitting_fast_bound(request);
  o.goal = std::move(request.goal);
  const solver::Board& board = request.board;
  solver::SearchResult r;
  run_short_or_interruptible(
      board.cells.size() <= kShortSearchCells, [&] { r = solver::search_anytime(board, o); },
      cancel, time_limit);
  return r;
}

nb::str solve_fast(nb::handle board_object, double time_limit, nb::handle goal) {
  check_time_limit(time_limit);
  const Request request = to_solvable_request(board_object, GoalOption(goal));
  const std::uint64_t bound = fitting_fast_bound(request);
  std::atomic<bool> cancel{false};
  std::string text;
  run_short_or_interruptible(
      bound <= kShortFastLetters,
      [&] { text = solve_fast_text(request.board, request.goal, time_limit, cancel); }, cancel,
      time_limit);
  return letters(text);
}

// solve_many: every board searched when it has at most search_max_cells cells, else solved by
// the fast solver, on up to `threads` threads, each to the goal (for its shape). A board that fails
// (a bad board, a fast solution too large for a str, a time limit, a request the solver cannot
// serve) is raised with its index
// ("boards[3]: ..."), the first to fail stopping the others, or with return_errors its exception
// is handed back in its place, as solve() would raise it, and the others go on. With `anytime`
// the searches are anytime searches (weight 1), whose first solutions are the fast solver's.
nb::list solve_many(nb::handle boards_object, nb::handle heuristic, double weight,
                    double time_limit, nb::handle thread_count, nb::bytes cache_directory,
                    std::size_t search_max_cells, bool return_errors, nb::handle goal,
                    bool anytime) {
  const std::size_t threads = to_count(thread_count, "threads");
  std::atomic<bool> cancel{false};
  const solver::SearchOptions o =
      to_options(heuristic, weight, time_limit, cache_directory, cancel);
  CheckedBoards checked = to_solvable_boards(boards_object, GoalOption(goal));
  std::vector<Request>& requests = checked.requests;
  std::vector<std::exception_ptr>& faults = checked.faults;
  const std::size_t count = requests.size();
  auto searched = [&](std::size_t i) { return requests[i].board.cells.size() <= search_max_cells; };
  auto where = [](std::size_t i) { return "boards[" + std::to_string(i) + "]: "; };

  std::uint64_t fast_total = 0;
  std::size_t fast_count = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (faults[i] || (searched(i) && !anytime)) continue;
    std::uint64_t bound = 0;
    try {
      bound = fitting_fast_bound(requests[i]);
    } catch (const InputError&) {
      faults[i] = std::current_exception();
      continue;
    }
    fast_total = std::min(fast_total + bound, std::numeric_limits<std::uint64_t>::max() / 2);
    ++fast_count;
  }
  std::size_t jobs = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!faults[i]) {
      ++jobs;
    } else if (!return_errors) {
      raise_python(faults[i], where(i), time_limit);  // every board checked before any solved
    }
  }
  require_text_fits(
      fast_total, "the fast solutions of these " + std::to_string(fast_count) + " boards together");

  std::vector<std::string> results(count);
  std::mutex first_mutex;
  std::size_t first_failure = count;  // the board whose failure stopped the others
  std::atomic<std::size_t> next{0};
  if (jobs > 0) {
    run_interruptible(
        std::min(threads, jobs),
        [&](std::size_t) {
          for (std::size_t i = next++; i < count && !cancel.load(); i = next++) {
            if (faults[i]) continue;
            try {
              const Request& r = requests[i];
              if (searched(i)) {
                solver::SearchOptions with_goal = o;
                with_goal.goal = r.goal;
                results[i] = anytime ? solver::search_anytime(r.board, with_goal).moves
                                     : solver::search(r.board, with_goal).moves;
              } else {
                results[i] = solve_fast_text(r.board, r.goal, time_limit, cancel);
              }
            } catch (...) {
              faults[i] = std::current_exception();  // board i is this thread's alone
              if (return_errors) continue;
              std::lock_guard lock(first_mutex);
              if (first_failure == count) first_failure = i;
              cancel.store(true);
            }
          }
        },
        cancel, time_limit);
  }
  if (first_failure != count) raise_python(faults[first_failure], where(first_failure), time_limit);
  nb::list out;
  for (std::size_t i = 0; i < count; ++i) {
    if (faults[i]) {
      out.append(python_exception(faults[i], "", time_limit));
    } else {
      out.append(letters(results[i]));
      results[i] = std::string();
    }
  }
  return out;
}

unsigned lower_bound(nb::handle board_object, nb::handle heuristic, nb::bytes cache_directory,
                     nb::handle goal) {
  Request request = to_request(board_object, GoalOption(goal));
  std::atomic<bool> cancel{false};
  solver::SearchOptions o = to_options(heuristic, 1, 0, cache_directory, cancel);
  o.goal = std::move(request.goal);
  const solver::Board& board = request.board;
  unsigned value = 0;
  // The tables of the pattern heuristics may be built on first use: that is long work.
  const bool short_job = board.cells.size() <= kShortSearchCells ||
                         o.heuristic == solver::Heuristic::manhattan ||
                         o.heuristic == solver::Heuristic::linear_conflict;
  run_short_or_interruptible(
      short_job, [&] { value = solver::lower_bound(board, o); }, cancel, 0);
  return value;
}

}  // namespace

void init_search(nb::module_& m) {
  m.def("search", &search, "board"_a.none(), "heuristic"_a.none(), "weight"_a, "time_limit"_a,
        "cache_directory"_a, "goal"_a.none(), "The SearchResult of a search; time_limit 0: none.");
  m.def("search_anytime", &search_anytime, "board"_a.none(), "heuristic"_a.none(), "time_limit"_a,
        "cache_directory"_a, "goal"_a.none(),
        "The best solution found within time_limit and its proven bound, as a SearchResult.");
  m.def("solve_fast", &solve_fast, "board"_a.none(), "time_limit"_a, "goal"_a.none(),
        "The fast solver's solution as one str.");
  m.def("solve_many", &solve_many, "boards"_a.none(), "heuristic"_a.none(), "weight"_a,
        "time_limit"_a, "threads"_a, "cache_directory"_a, "search_max_cells"_a, "return_errors"_a,
        "goal"_a.none(), "anytime"_a,
        "Every board searched (cells <= search_max_cells; anytime: by the anytime search) or "
        "fast-solved across threads.");
  m.def("lower_bound", &lower_bound, "board"_a.none(), "heuristic"_a.none(), "cache_directory"_a,
        "goal"_a.none(), "The heuristic's value for the board against the goal.");
  m.def(
      "fast_length_bound",
      [](std::size_t rows, std::size_t cols) { return solver::fast_length_bound(rows, cols); },
      "rows"_a, "cols"_a,
      "The most moves the fast solver makes on a board of this shape to the standard goal.");
  m.def("text_limit", &text_limit, "The most letters solve() builds into one str.");
  m.def(
      "hardware_threads", [] { return std::max(1u, std::thread::hardware_concurrency()); },
      "The native thread count of the machine.");
}

}  // namespace korvane::solver_binding
