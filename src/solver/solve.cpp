// The front door: requests checked once, heuristics resolved, tables fetched, the searches run.
#include "src/solver/solve.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/solver/board_check.h"
#include "src/solver/fast/solver.h"
#include "src/solver/heuristics.h"
#include "src/solver/large/board.h"
#include "src/solver/large/pattern_set.h"
#include "src/solver/large/search.h"
#include "src/solver/small/distance_table.h"
#include "src/solver/small/ida.h"
#include "src/solver/small/pattern_policy.h"
#include "src/solver/small/pattern_set.h"
#include "src/solver/stop_control.h"
#include "src/solver/tables/store.h"

namespace korvane::solver {
namespace {

// Boards come checked (board_check.h); this pass, the only one below the bindings, keeps a bad
// one from reaching code that indexes by its values.
void guard(const Board& board) {
  if (std::string why = board_error(board); !why.empty()) throw std::invalid_argument(why);
}

// The side of a square board; other shapes are not searched here yet.
std::size_t square_side(const Board& board) {
  if (board.rows != board.cols) throw Unsupported("only square boards are searched");
  return board.rows;
}

void require_solvable(const Board& board) {
  if (!is_solvable(board)) throw std::invalid_argument(unsolvable_reason(board));
}

bool is_4x4_set(Heuristic h) {
  return h == Heuristic::pdb_555 || h == Heuristic::pdb_663 || h == Heuristic::pdb_78;
}

// A 4x4 pattern set from the store: pdb_555 and pdb_663 are built at first use; pdb_78 comes
// only from its file, else Unsupported says to prepare it.
std::shared_ptr<const small::PatternSet> tables_4x4(Heuristic h, const std::string& directory,
                                                    const StopControl& stop) {
  const tables::SetSpec& spec = small::table_spec(h);
  std::string why;
  std::shared_ptr<const tables::TableSet> set = tables::find(spec, directory, stop, why);
  if (!set) {
    throw Unsupported("heuristic " + std::string(heuristic_name(h)) + " needs its tables (" +
                      tables::file_path(spec, directory) + ": " + why +
                      "): call korvane_solver.prepare() first");
  }
  return std::static_pointer_cast<const small::PatternSet>(set);
}

// pdb_78 when in memory or its file is sound (loaded then), else pdb_663. While pdb_78 is being
// loaded or prepared elsewhere pdb_663 serves: nobody waits minutes here.
Heuristic strongest_4x4(const std::string& directory) {
  return tables::find_without_waiting(small::table_spec(Heuristic::pdb_78), directory)
             ? Heuristic::pdb_78
             : Heuristic::pdb_663;
}

// The pattern set of a large side for a search: the large set when in memory or in the cache,
// else the small one (from memory, its file, or built now and written).
std::shared_ptr<const large::PatternSet> tables_large(std::size_t side,
                                                      const std::string& directory,
                                                      const StopControl& stop) {
  std::string why;
  auto set = tables::find(large::table_spec(side, large::SetSize::large), directory, stop, why);
  if (!set) {
    set = tables::find(large::table_spec(side, large::SetSize::small), directory, stop, why);
  }
  return std::static_pointer_cast<const large::PatternSet>(set);
}

// The heuristic a request resolves to on the side; Unsupported when it serves another.
Heuristic resolve(std::size_t side, Heuristic requested, const std::string& directory) {
  if (!serves(requested, side)) throw Unsupported(wrong_side_text(requested));
  if (requested != Heuristic::automatic) return requested;
  if (side <= 3) return Heuristic::distance_table;
  if (side == 4) return strongest_4x4(directory);
  return large::has_pattern_set(side) ? Heuristic::pdb_5x5 : Heuristic::linear_conflict;
}

}  // namespace

SearchResult search(const Board& board, const SearchOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  guard(board);
  options.check();
  require_solvable(board);
  const std::string& directory = options.cache_directory;
  const std::size_t side = square_side(board);
  const Heuristic used = resolve(side, options.heuristic, directory);
  const StopControl stop(options.cancel, options.time_limit);
  stop.check();
  SearchResult result;
  if (side >= 5) {
    std::shared_ptr<const large::PatternSet> set;
    if (used == Heuristic::pdb_5x5) set = tables_large(side, directory, stop);
    result = large::search(board, used, options.weight, stop, set.get());
  } else if (side == 1) {
    // Nothing to move.
  } else if (used == Heuristic::distance_table) {
    result = small::table_search(board);
  } else {
    result = is_4x4_set(used)
                 ? small::search(board, *tables_4x4(used, directory, stop), options.weight, stop)
                 : small::search(board, used, options.weight, stop);
  }
  result.heuristic = used;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

unsigned lower_bound(const Board& board, const SearchOptions& options) {
  guard(board);
  const Heuristic heuristic = options.heuristic;
  const std::string& directory = options.cache_directory;
  // A table build started here answers the caller's cancel as a search's does.
  const StopControl stop(options.cancel, options.time_limit);
  // Manhattan and conflicts need no tables and serve any shape.
  if (heuristic == Heuristic::manhattan) return manhattan_distance(board);
  if (heuristic == Heuristic::linear_conflict) return linear_conflict(board);
  const std::size_t side = square_side(board);
  if (side >= 5) {
    // The rest is the large-side search's (its pattern tables), past its sides linear conflicts.
    if (heuristic == Heuristic::automatic && side > large::kLargestSide) {
      return linear_conflict(board);
    }
    const Heuristic used = resolve(side, heuristic, directory);
    std::shared_ptr<const large::PatternSet> set;
    if (used == Heuristic::pdb_5x5) set = tables_large(side, directory, stop);
    return large::lower_bound(board, used, set.get());
  }
  const Heuristic used = resolve(side, heuristic, directory);
  switch (used) {
    case Heuristic::manhattan:
      return manhattan_distance(board);
    case Heuristic::linear_conflict:
      return linear_conflict(board);
    case Heuristic::distance_table:
      return small::table_distance(board);
    case Heuristic::pdb_555:
    case Heuristic::pdb_663:
    case Heuristic::pdb_78:
      return small::lower_bound(board, *tables_4x4(used, directory, stop));
    default:
      throw Unsupported("heuristic " + std::string(heuristic_name(used)) + " has no bound here");
  }
}

std::string prepare(const SearchOptions& options, bool progress) {
  Heuristic h = options.heuristic;
  if (h == Heuristic::automatic) h = Heuristic::pdb_78;
  if (h == Heuristic::distance_table) {
    small::distance_table(2);
    small::distance_table(3);
    return "";
  }
  const tables::SetSpec* spec = nullptr;
  if (h == Heuristic::pdb_5x5) spec = &large::table_spec(5, large::SetSize::large);
  if (is_4x4_set(h)) spec = &small::table_spec(h);
  if (spec == nullptr) return "";
  return tables::prepare(*spec, options.cache_directory, options.cancel, progress);
}

bool tables_ready(Heuristic heuristic) {
  if (heuristic == Heuristic::automatic) heuristic = Heuristic::pdb_78;
  if (heuristic == Heuristic::pdb_5x5) {
    return tables::in_memory(large::table_spec(5, large::SetSize::small)) ||
           tables::in_memory(large::table_spec(5, large::SetSize::large));
  }
  return !is_4x4_set(heuristic) || tables::in_memory(small::table_spec(heuristic));
}

std::uint64_t solve_fast(const Board& board, std::size_t chunk, const LetterSink& sink,
                         const std::atomic<bool>* cancel) {
  if (chunk == 0) throw std::invalid_argument(count_error("chunk", 0));
  guard(board);
  require_solvable(board);
  square_side(board);
  return fast::solve(board, chunk, sink, cancel, small::table_solution);
}

std::uint64_t fast_length_bound(std::size_t side) {
  return fast::length_bound(side);
}

}  // namespace korvane::solver
