// The solver's front door, the one file the bindings include for solving: a search that finds
// a solution (optimal or bounded-suboptimal), a lower bound, the pattern tables prepared ahead of
// searches, and the fast solver, for boards of every shape and any goal (options.goal, goal.h).
// The words it speaks are options.h's.
//
// Contract:
// - Every request is checked here, once, and nowhere below: a board that board_check.h refuses
//   (board_error), a goal that goal.h refuses for it (goal_error), or a board that cannot reach
//   its goal for search() and solve_fast(), throws std::invalid_argument with its text; option
//   values out of range throw std::invalid_argument (SearchOptions::check, count_error for the
//   chunk); a request the solver cannot serve (a heuristic for another shape or goal, tables not
//   prepared) throws Unsupported with a text for the user. The bindings check what users hand
//   them with the same rules and texts first.
// - Goals: one with the blank in a corner is searched as the standard goal by a symmetry of the
//   board (goal.h's reduce), so the standard goal's tables serve it; the letters come back as
//   the board handed in plays them. Squares of side 2 to 4 with the standard goal go to the
//   packed searches (small/), 1x1 needs nothing, every other request to the large search.
// - search() serves every shape up to kMaxSide a dimension; one whose smallest working set would
//   not fit in the memory available throws MemoryRefused (a std::bad_alloc with its text) before
//   it starts.
// - search() allocates nothing per node and polls `cancel` and the deadline often enough to
//   stop within a few milliseconds; it throws Stopped when either fires. Table builds started on
//   the way (lower_bound and prepare too) answer the same flag.
// - Pattern-table files live in options.cache_directory; tables once in memory serve every
//   directory.
// - Safe to call from many threads at once: shared tables are built once (thread-safe) and
//   only read afterwards.
#ifndef KORVANE_SOLVER_SOLVE_H_
#define KORVANE_SOLVER_SOLVE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/solver/board.h"
#include "src/solver/options.h"
#include "src/solver/stop_control.h"

namespace korvane::solver {

// A solution of a checked board that reaches options.goal: optimal for weight 1, else at most
// weight x optimal.
SearchResult search(const Board& board, const SearchOptions& options);

// The anytime search (anytime.h) to options.goal: the best solution found within options.time_limit
// (none: until it is proven optimal) and the highest lower bound proven, optimal when moves.size()
// equals it. options.weight must be 1 (std::invalid_argument): the searches choose their own. `now`
// reads the time (a test's clock). Throws Stopped when the limit passes before a first solution (a
// board too large to solve at once) and on a cancel.
SearchResult search_anytime(const Board& board, const SearchOptions& options,
                            StopControl::Now now = &StopControl::steady_now);

// options.heuristic's value for the board against options.goal (cheap; may build or load the
// tables on first use, under options.cancel). The board need not reach the goal.
unsigned lower_bound(const Board& board, const SearchOptions& options);

// Loads or builds options.heuristic's tables ahead of searches (with a progress line on standard
// error when `progress` and it is a terminal, progress.h), writes their file into
// options.cache_directory and returns its path; "" for a heuristic without table files (automatic:
// pdb_78; pdb_5x5: the large 5x5 set). Throws Stopped when options.cancel is set, FileError when
// the file cannot be written, std::runtime_error when memory is short.
std::string prepare(const SearchOptions& options, bool progress);

// Whether the heuristic's tables are in memory (automatic: the strongest of the 4x4 sets;
// heuristics without tables: true).
bool tables_ready(Heuristic heuristic);

// The fast solver: plays a valid, short (not optimal) solution of a checked board that reaches
// `goal` (without cells: the standard goal) into the sink, in consecutive pieces of at most
// `chunk` letters (chunk >= 1); the sink returns false to stop early. `cancel` is polled between
// pieces and in long loops (Stopped is thrown). Returns how many letters it emitted.
std::uint64_t solve_fast(const Board& board, const Board& goal, std::size_t chunk,
                         const LetterSink& sink, const std::atomic<bool>* cancel);
// To the standard goal.
std::uint64_t solve_fast(const Board& board, std::size_t chunk, const LetterSink& sink,
                         const std::atomic<bool>* cancel);

// An upper bound of solve_fast's length on any board of this shape to the goal (of that shape,
// checked), cheap, for refusing a solution too large to hold before any work is done.
std::uint64_t fast_length_bound(std::size_t rows, std::size_t cols, const Board& goal = {});
// The square's, to the standard goal.
std::uint64_t fast_length_bound(std::size_t side);

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_SOLVE_H_
