// The front door: requests checked once, goals reduced, heuristics resolved, tables fetched, the
// searches run.
#include "src/solver/solve.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "src/solver/anytime.h"
#include "src/solver/board_check.h"
#include "src/solver/fast/solver.h"
#include "src/solver/goal.h"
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

// Boards come checked (board_check.h), goals too (goal.h); this pass, the only one below the
// bindings, keeps a bad one from reaching code that indexes by its values.
void guard(const Board& board, const Board& goal) {
  std::string why = board_error(board);
  if (why.empty()) why = goal_error(board.shape(), goal);
  if (!why.empty()) throw std::invalid_argument(why);
}

void require_solvable(const Board& board, const Board& goal) {
  if (std::string why = unsolvable_to(board, goal); !why.empty()) {
    throw std::invalid_argument(why);
  }
}

bool is_4x4_set(Heuristic h) {
  return h == Heuristic::pdb_555 || h == Heuristic::pdb_663 || h == Heuristic::pdb_78;
}

// The packed searches of small/: squares of side 2 to 4, the standard goal.
bool packed(const Reduced& r) {
  return r.goal.cells.empty() && r.board.rows == r.board.cols && r.board.rows >= 2 &&
         r.board.rows <= 4;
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
std::shared_ptr<const large::PatternSet> tables_large(common::Shape shape,
                                                      const std::string& directory,
                                                      const StopControl& stop) {
  std::string why;
  auto set = tables::find(large::table_spec(shape, large::SetSize::large), directory, stop, why);
  if (!set) {
    set = tables::find(large::table_spec(shape, large::SetSize::small), directory, stop, why);
  }
  return std::static_pointer_cast<const large::PatternSet>(set);
}

// The heuristic a request resolves to on the reduced request; Unsupported when it serves
// another shape or goal.
Heuristic resolve(const Reduced& r, Heuristic requested, const std::string& directory) {
  const common::Shape shape = r.board.shape();
  const bool standard = r.goal.cells.empty();
  // pdb: the pattern tables of the shape, which large/ knows (the standard goal).
  if (requested == Heuristic::pdb) {
    if (standard && large::has_pattern_set(shape)) return requested;
    throw Unsupported(large::pattern_refusal_text(shape, standard));
  }
  if (!serves(requested, shape, standard)) {
    throw Unsupported(refusal_text(requested, shape, standard));
  }
  if (requested != Heuristic::automatic) return requested;
  if (!standard) return Heuristic::linear_conflict;
  if (!shape.square()) {
    return large::has_pattern_set(shape) ? Heuristic::pdb : Heuristic::linear_conflict;
  }
  if (shape.rows <= 3) return Heuristic::distance_table;
  if (shape.rows == 4) return strongest_4x4(directory);
  return large::has_pattern_set(shape) ? Heuristic::pdb_5x5 : Heuristic::linear_conflict;
}

// The large search's view of a reduced request.
large::Problem problem_of(const Reduced& r) {
  return {r.board.shape(), r.board.cells, r.goal.cells};
}

// The fast solver's letters as the board handed in plays them, mapped back by the symmetry piece
// by piece; `going` turns false once the sink has asked to stop.
LetterSink mapped_sink(Symmetry symmetry, const LetterSink& sink, std::string& buffer,
                       bool& going) {
  return [symmetry, &sink, &buffer, &going](std::string_view piece) {
    if (symmetry != Symmetry::identity) {
      buffer.assign(piece);
      map_letters(symmetry, buffer);
      piece = buffer;
    }
    going = sink(piece);
    return going;
  };
}

// The search of a checked, reduced request with the heuristic resolved (its letters as the
// reduced board plays them, seconds left 0); the ceiling serves the large searches alone.
SearchResult run_search(const Reduced& r, Heuristic used, double weight, const StopControl& stop,
                        const std::string& directory, const large::Ceiling& ceiling = {}) {
  SearchResult result;
  if (r.board.cells.size() == 1) {
    // Nothing to move.
  } else if (!packed(r)) {
    std::shared_ptr<const large::PatternSet> set;
    if (info(used).tables) set = tables_large(r.board.shape(), directory, stop);
    result = large::search(problem_of(r), used, weight, stop, set.get(), ceiling);
  } else if (used == Heuristic::distance_table) {
    result = small::table_search(r.board);
  } else {
    result = is_4x4_set(used)
                 ? small::search(r.board, *tables_4x4(used, directory, stop), weight, stop)
                 : small::search(r.board, used, weight, stop);
  }
  result.heuristic = used;
  return result;
}

// Every solution moves the blank to its goal cell, so its length has the parity of the blank's
// distance there: a lower bound rounds up to that parity.
unsigned round_to_parity(unsigned bound, const Reduced& r) {
  const std::span<const std::uint32_t> cells(r.board.cells);
  const std::size_t cols = r.board.cols;
  const std::size_t blank =
      static_cast<std::size_t>(std::find(cells.begin(), cells.end(), 0u) - cells.begin());
  std::size_t target = cells.size() - 1;
  if (!r.goal.cells.empty()) {
    target = static_cast<std::size_t>(std::find(r.goal.cells.begin(), r.goal.cells.end(), 0u) -
                                      r.goal.cells.begin());
  }
  const auto apart = [](std::size_t x, std::size_t y) { return x > y ? x - y : y - x; };
  const std::size_t distance =
      apart(blank / cols, target / cols) + apart(blank % cols, target % cols);
  return bound + ((bound ^ distance) & 1u);
}

// Boards of up to this many cells are searched optimally at once by the anytime search.
constexpr std::size_t kQuickOptimalCells = 16;

// The pieces the anytime search's first solution is built from.
constexpr std::size_t kFirstPiece = std::size_t{1} << 16;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

SearchResult search(const Board& board, const SearchOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  guard(board, options.goal);
  options.check();
  require_solvable(board, options.goal);
  const std::string& directory = options.cache_directory;
  Reduced r = reduce(board, options.goal);
  const Heuristic used = resolve(r, options.heuristic, directory);
  const StopControl stop(options.cancel, options.time_limit);
  stop.check();
  SearchResult result = run_search(r, used, options.weight, stop, directory);
  map_letters(r.symmetry, result.moves);
  result.seconds = seconds_since(start);
  return result;
}

SearchResult search_anytime(const Board& board, const SearchOptions& options,
                            StopControl::Now now) {
  const auto start = std::chrono::steady_clock::now();
  guard(board, options.goal);
  options.check();
  if (options.weight != 1.0) throw std::invalid_argument("the anytime search chooses its weights");
  require_solvable(board, options.goal);
  const std::string& directory = options.cache_directory;
  const Reduced r = reduce(board, options.goal);
  const Heuristic used = resolve(r, options.heuristic, directory);
  const StopControl stop(options.cancel, options.time_limit, now);
  AnytimeWork work;
  work.optimal_at_once = board.cells.size() <= kQuickOptimalCells;
  work.lower_bound = round_to_parity(linear_conflict(r.board, r.goal.cells), r);
  work.first = [&](const StopControl& s) {
    std::string moves;
    solve_fast(
        board, options.goal, kFirstPiece,
        [&](std::string_view piece) {
          s.check();
          moves.append(piece);
          return true;
        },
        options.cancel);
    return moves;
  };
  work.improve = [&](double weight, unsigned below, unsigned& proven, const StopControl& s) {
    SearchResult found = run_search(r, used, weight, s, directory, large::Ceiling{below, &proven});
    map_letters(r.symmetry, found.moves);
    // The packed searches take no ceiling; at weight 1 they are optimal: the length is the bound.
    if (packed(r) && weight == 1.0) found.lower_bound = static_cast<unsigned>(found.moves.size());
    return found;
  };
  SearchResult result = anytime(work, stop);
  result.heuristic = used;
  result.seconds = seconds_since(start);
  return result;
}

unsigned lower_bound(const Board& board, const SearchOptions& options) {
  guard(board, options.goal);
  const Heuristic heuristic = options.heuristic;
  const std::string& directory = options.cache_directory;
  const Reduced r = reduce(board, options.goal);
  // Manhattan and conflicts need no tables and serve any shape and goal; automatic is them past
  // the shapes with tables.
  const common::Shape shape = board.shape();
  const bool tableless_automatic =
      heuristic == Heuristic::automatic &&
      (!r.goal.cells.empty() || (!shape.square() && !large::has_pattern_set(shape)) ||
       board.rows > large::kLargestSide);
  if (heuristic == Heuristic::manhattan) return manhattan_distance(r.board, r.goal.cells);
  if (heuristic == Heuristic::linear_conflict || tableless_automatic) {
    return linear_conflict(r.board, r.goal.cells);
  }
  // A table build started here answers the caller's cancel as a search's does.
  const StopControl stop(options.cancel, options.time_limit);
  const Heuristic used = resolve(r, heuristic, directory);
  if (board.cells.size() == 1) return 0;
  if (!packed(r)) {
    std::shared_ptr<const large::PatternSet> set;
    if (info(used).tables) set = tables_large(r.board.shape(), directory, stop);
    return large::lower_bound(problem_of(r), used, set.get());
  }
  switch (used) {
    case Heuristic::manhattan:
      return manhattan_distance(r.board);
    case Heuristic::linear_conflict:
      return linear_conflict(r.board);
    case Heuristic::distance_table:
      return small::table_distance(r.board);
    case Heuristic::pdb_555:
    case Heuristic::pdb_663:
    case Heuristic::pdb_78:
      return small::lower_bound(r.board, *tables_4x4(used, directory, stop));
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
  if (h == Heuristic::pdb_5x5) spec = &large::table_spec({5, 5}, large::SetSize::large);
  if (is_4x4_set(h)) spec = &small::table_spec(h);
  if (spec == nullptr) return "";
  return tables::prepare(*spec, options.cache_directory, options.cancel, progress);
}

bool tables_ready(Heuristic heuristic) {
  if (heuristic == Heuristic::automatic) heuristic = Heuristic::pdb_78;
  if (heuristic == Heuristic::pdb_5x5) {
    return tables::in_memory(large::table_spec({5, 5}, large::SetSize::small)) ||
           tables::in_memory(large::table_spec({5, 5}, large::SetSize::large));
  }
  return !is_4x4_set(heuristic) || tables::in_memory(small::table_spec(heuristic));
}

std::uint64_t solve_fast(const Board& board, const Board& goal, std::size_t chunk,
                         const LetterSink& sink, const std::atomic<bool>* cancel) {
  if (chunk == 0) throw std::invalid_argument(count_error("chunk", 0));
  guard(board, goal);
  require_solvable(board, goal);
  // A corner goal by its symmetry; any other by the standard goal and then the walk to it.
  const Reduced r = reduce(board, goal);
  const Walked w = walk_to_goal(r.board, r.goal);
  std::string buffer;
  bool going = true;
  const LetterSink out = mapped_sink(r.symmetry, sink, buffer, going);
  std::uint64_t emitted = fast::solve(w.board.rows, w.board.cols, w.board.cells, chunk, out, cancel,
                                      small::table_moves);
  for (std::size_t at = 0; going && at < w.path.size(); at += chunk) {
    if (cancel != nullptr && cancel->load()) {
      throw Stopped(Stopped::Why::cancelled, "cancelled");
    }
    const std::string_view piece = std::string_view(w.path).substr(at, chunk);
    going = out(piece);
    emitted += piece.size();
  }
  return emitted;
}

std::uint64_t solve_fast(const Board& board, std::size_t chunk, const LetterSink& sink,
                         const std::atomic<bool>* cancel) {
  return solve_fast(board, Board{}, chunk, sink, cancel);
}

std::uint64_t fast_length_bound(std::size_t rows, std::size_t cols, const Board& goal) {
  // The walk to a goal's blank cell comes on top of the solution to the standard goal.
  return fast::length_bound(rows, cols) + walk_length(goal);
}

std::uint64_t fast_length_bound(std::size_t side) {
  return fast_length_bound(side, side);
}

}  // namespace korvane::solver
