#include "src/solver/solve.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/solver/board_check.h"
#include "src/solver/board_heuristic.h"
#include "src/solver/constructive.h"
#include "src/solver/distance_table.h"
#include "src/solver/general_board.h"
#include "src/solver/general_search.h"
#include "src/solver/ida.h"
#include "src/solver/stop_control.h"
#include "src/solver/table_store.h"

namespace korvane::solver {
namespace {

// Boards come checked (board_check.h); this cheap pass keeps a bad one from reaching code that
// indexes by its values.
void check_shape(const Board& board) {
  if (board.side == 0 || board.side > kMaxSide || board.cells.size() != board.side * board.side) {
    throw std::invalid_argument("a board needs side x side cells and a side of 1 to " +
                                std::to_string(kMaxSide));
  }
  std::vector<bool> seen(board.cells.size(), false);
  for (const std::uint32_t v : board.cells) {
    if (v >= board.cells.size() || seen[v]) {
      throw std::invalid_argument("a board holds every value 0 to side*side-1 once");
    }
    seen[v] = true;
  }
}

// The heuristic a request on a side of 1 to 4 resolves to; Unsupported when the side has none.
Heuristic resolve(std::size_t side, Heuristic requested) {
  if (!serves(requested, side)) throw Unsupported(wrong_side_text(requested));
  if (requested != Heuristic::automatic) return requested;
  return side <= 3 ? Heuristic::distance_table : strongest_4x4();
}

// Tables are read from and written to the directory of the request (none named: the one set
// last).
void use_directory(const std::string& dir) {
  if (!dir.empty() && cache_directory() != dir) set_cache_directory(dir);
}

}  // namespace

SearchResult search(const Board& board, const SearchOptions& options) {
  check_shape(board);
  options.check();
  use_directory(options.cache_directory);
  if (board.side >= 5) return search_general(board, options);
  const auto start = std::chrono::steady_clock::now();
  if (!is_solvable(board)) throw std::invalid_argument(unsolvable_reason(board));
  const Heuristic used = resolve(board.side, options.heuristic);
  const StopControl stop(options.cancel, options.time_limit);
  stop.check();
  SearchResult result;
  result.heuristic = used;
  if (board.side == 1) {
    // Nothing to move.
  } else if (used == Heuristic::distance_table) {
    result.moves = table_solution(board);
    result.lower_bound = static_cast<unsigned>(result.moves.size());
  } else {
    std::shared_ptr<const PatternSet> tables;
    if (used != Heuristic::manhattan && used != Heuristic::linear_conflict) {
      tables = pattern_tables(used, stop);
    }
    IdaResult r = tables ? ida_search(board, *tables, options.weight, stop)
                         : ida_search(board, used, options.weight, stop);
    result.moves = std::move(r.moves);
    result.nodes = r.nodes;
    result.lower_bound = r.lower_bound;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

unsigned lower_bound(const Board& board, const SearchOptions& options) {
  check_shape(board);
  use_directory(options.cache_directory);
  const Heuristic heuristic = options.heuristic;
  if (board.side >= 5) {
    // Manhattan and conflicts need no tables and serve any side; the rest is the large-side
    // search's (its pattern tables), past its sides linear conflicts.
    if (heuristic == Heuristic::manhattan) return manhattan_distance(board);
    if (heuristic == Heuristic::linear_conflict ||
        (heuristic == Heuristic::automatic && board.side > general::kMaxGeneralSide)) {
      return linear_conflict(board);
    }
    return general_lower_bound(board, heuristic);
  }
  const Heuristic used = resolve(board.side, heuristic);
  switch (used) {
    case Heuristic::manhattan:
      return manhattan_distance(board);
    case Heuristic::linear_conflict:
      return linear_conflict(board);
    case Heuristic::distance_table:
      return table_distance(board);
    case Heuristic::pdb_555:
    case Heuristic::pdb_663:
    case Heuristic::pdb_78:
      return pattern_lower_bound(board, *pattern_tables(used, StopControl()));
    default:
      throw Unsupported("heuristic " + std::string(heuristic_name(used)) + " has no bound here");
  }
}

std::string prepare(const SearchOptions& options, bool progress) {
  use_directory(options.cache_directory);
  return prepare(options.heuristic, options.cancel, progress);
}

std::uint64_t solve_fast(const Board& board, std::size_t chunk, const LetterSink& sink,
                         const std::atomic<bool>* cancel) {
  return fast::solve(board, chunk, sink, cancel);
}

std::uint64_t fast_length_bound(std::size_t side) {
  return fast::length_bound(side);
}

}  // namespace korvane::solver
