// The solver's front door: one call that searches a board and one that bounds it, with the
// options and the result that the Python binding exposes. Everything behind it (packed boards,
// heuristics, pattern databases, IDA*) has its own file pair.
//
// Contract:
// - Boards are checked (board_check.h) and solvable before they reach search(); search() on a
//   side it cannot handle throws Unsupported with a text for the user.
// - search() allocates nothing per node and polls `cancel` and the deadline often enough to
//   stop within a few milliseconds; it throws Stopped when either fires.
// - Safe to call from many threads at once: shared tables are built once (thread-safe) and
//   only read afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "src/solver/board.h"

namespace korvane::solver {

enum class Heuristic : std::uint8_t {
  automatic,  // the strongest available for the side (tables from the cache if prepared)
  manhattan,
  linear_conflict,  // admissible: removes the fewest tiles from each line
  pdb_555,          // additive disjoint pattern databases, 4x4
  pdb_663,
  pdb_78,          // the strongest: 7-8 with the reflected lookup; file in the cache
  pdb_5x5,         // 5x5 pattern tables (general_search.h)
  distance_table,  // 2x2 and 3x3: the exact distance of every position, built at first use
};

// Names as the Python API spells them ("manhattan", "linear_conflict", "pdb_663", ...).
std::string_view heuristic_name(Heuristic h);
// nullptr-free parse; false when the name is unknown.
bool parse_heuristic(std::string_view name, Heuristic& out);

struct SearchOptions {
  Heuristic heuristic = Heuristic::automatic;
  double time_limit = 0;                      // seconds; 0 or less: none
  const std::atomic<bool>* cancel = nullptr;  // set by another thread to stop the search
  // 1: optimal. W > 1: bounded-suboptimal, the length is at most W times the optimal one.
  double weight = 1.0;
};

struct SearchResult {
  std::string moves;        // letters U/D/L/R naming where the blank goes; "" when solved
  std::uint64_t nodes = 0;  // nodes expanded
  double seconds = 0;
  Heuristic heuristic = Heuristic::manhattan;  // the one actually used (never automatic)
  unsigned lower_bound = 0;  // a proven lower bound on the optimal length (h at the start)
};

// Thrown when the time limit passes or `cancel` is set.
struct Stopped : std::runtime_error {
  enum class Why { time_limit, cancelled } why;
  Stopped(Why w, const char* text) : std::runtime_error(text), why(w) {}
};
// Thrown for a request this solver cannot serve (a side too large, a heuristic for another side).
struct Unsupported : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// A solution of a checked, solvable board: optimal for weight 1, else at most weight x optimal.
// Sides 1-4 are searched here; larger sides go to search_general (general_search.h).
SearchResult search(const Board& board, const SearchOptions& options);

// The heuristic's value for the board (cheap; may build the default tables on first use).
unsigned lower_bound(const Board& board, Heuristic heuristic);

}  // namespace korvane::solver
