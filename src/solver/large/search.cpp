// The large-side search: proving iterations, weighted iterations and beams, interleaved.
#include "src/solver/large/search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "src/solver/large/beam.h"
#include "src/solver/large/board.h"
#include "src/solver/large/heuristics.h"
#include "src/solver/large/limits.h"
#include "src/solver/large/pattern_heuristic.h"
#include "src/solver/large/pattern_set.h"
#include "src/solver/large/transposition.h"
#include "src/solver/stop_control.h"

namespace korvane::solver::large {
namespace {

// f is kept in integers: g x kScale + floor(W x kScale) x h. Rounding W down keeps the bound.
constexpr std::int64_t kScale = 256;
// Weights above this search as greedily as this one does, and the bound still holds.
constexpr double kMaxWeight = 1e4;

// Deepest path searched: what the layout's depths hold (on the compact one, the optimal
// solution of any board of up to 64 cells is far shorter).
template <class L>
constexpr std::size_t kMaxDepth = std::numeric_limits<typename L::Depth>::max();
constexpr unsigned kFirstTableLog2 = 12;
constexpr std::int64_t kTableSlack = 2 * kScale;
// The weighted iteration's budget.
constexpr std::uint64_t kProbe = std::uint64_t{1} << 15;
// Beams may spend this many times the nodes the unweighted iterations have; their widths are
// powers of two between these (a narrower beam would rarely find anything).
constexpr double kFindShare = 4;
constexpr unsigned kMinBeamLog2 = 10;

template <class H, unsigned KW>
class WeightedIda {
 public:
  using L = typename H::Layout;
  using Geo = BasicGeometry<L>;
  using G = BasicGrid<L>;
  using Cell = typename L::Cell;
  using Depth = typename L::Depth;
  struct Frame {
    typename H::Eval eval[4];
    typename H::Saved saved;  // the heuristic's state before the child being searched
    std::uint8_t dir[4];
    std::uint8_t count = 0, next = 0, taken = 0;
  };

  WeightedIda(const Geo& geo, const G& grid, H& heuristic, std::int64_t weight_scaled,
              const StopControl& stop, const Limits& limits, const Ceiling& ceiling)
      : geo_(geo),
        grid_(grid),
        heuristic_(heuristic),
        weight_(weight_scaled),
        ceiling_(ceiling),
        limits_(limits),
        beam_(geo, heuristic, stop, limits),
        stop_(stop),
        packer_(geo.cells),
        table_(std::min(kFirstTableLog2, limits.table_log2), key_words(geo.cells)),
        key_(packer_.blank_key()) {
    frames_.resize(256);
  }

  // The moves of a solution; nodes() counts the expansions, bound() is the lower bound proven.
  std::string run() {
    const unsigned h0 = heuristic_.init(grid_);
    if (h0 == 0) return "";
    // Every path to the goal moves the blank to its goal cell, so every solution's length has
    // the parity of the blank's distance to it: a lower bound rounds up to that parity.
    parity_ = tile_distance(geo_, 0, grid_.blank()) & 1u;
    bound_ = round_up(h0);
    if (ceiling_.proven != nullptr) *ceiling_.proven = bound_;
    // Nodes spent proving (unweighted iterations) and finding (beams) so far.
    std::uint64_t proved = 0, found = 0;
    unsigned beam_log2 = 0, beam_cost = 0;  // the last beam's width and cost; 0 before the first
    for (;;) {
      // No solution shorter than the ceiling: none to return.
      if (bound_ >= ceiling_.below) return "";
      // Acceptable: a solution no longer than W x bound_ (of the solutions' parity) and below
      // the ceiling; still at least bound_, which keeps every bound the iterations prove.
      std::int64_t cost = std::min<std::int64_t>(weight_ * bound_ / kScale, ceiling_.below - 1);
      if ((static_cast<unsigned>(cost) & 1u) != parity_) --cost;
      if (weight_ > kScale) {
        // The weighted iteration finds a solution at once on many boards; elsewhere it would
        // search far more than the unweighted one, so it gives up after kProbe nodes.
        // Finished, it proves at least what the unweighted iteration would.
        const int length = search_iteration(weight_, cost, kProbe);
        if (length >= 0) return path(length, cost);
        if (length == kFinished) continue;
        // Beams look for a solution within the cost while finding has taken less than
        // kFindShare times what proving has: each one twice as wide as the last at the same
        // cost (the same width and cost would find the same), up to a cap.
        const auto capped = static_cast<unsigned>(std::min<std::int64_t>(cost, kMaxDepth<L>));
        // Beams keep the parents of every depth: none for a cost past what they may hold.
        while (capped < beam_.kMaxSlots && double(found) < kFindShare * double(proved)) {
          unsigned log2 = beam_log2 == 0 ? std::min(kMinBeamLog2, limits_.beam_log2) : beam_log2;
          if (beam_cost == capped) {
            if (log2 >= limits_.beam_log2) break;
            ++log2;
          }
          beam_log2 = log2;
          beam_cost = capped;
          std::string moves;
          const std::uint64_t before = beam_.nodes();
          const bool done = beam_.run(grid_, std::size_t{1} << log2, beam_cost, moves);
          nodes_ += beam_.nodes() - before;
          found += beam_.nodes() - before;
          if (done) {
            if (moves.size() > beam_cost) throw std::logic_error("beam above its cost bound");
            return moves;
          }
        }
      }
      // The unweighted iteration under the bound: an optimal solution, or a higher bound.
      const std::uint64_t start = nodes_;
      const int length =
          search_iteration(kScale, bound_, std::numeric_limits<std::uint64_t>::max());
      proved += nodes_ - start;
      if (length >= 0) return path(length, cost);
    }
  }
  unsigned bound() const { return bound_; }
  std::uint64_t nodes() const { return nodes_; }

 private:
  // Children of the current board (all but the undo of `came`, 4 at the root), by h.
  void expand(std::size_t depth, unsigned came) {
    if ((++nodes_ & (L::kCompact ? kCompactPollMask : limits_.poll_mask)) == 0) stop_.check();
    Frame& f = frames_[depth];
    const Cell blank = grid_.blank();
    typename H::Eval evals[4];
    std::uint8_t dirs[4];
    unsigned count = 0;
    for (unsigned d = 0; d < 4; ++d) {
      if (came < 4 && d == reverse(came)) continue;
      const Cell to = geo_.neighbor[blank][d];
      if (to == L::kNoCell) continue;
      const Cell tile = grid_.slide(to);
      evals[count] = heuristic_.eval(grid_, tile, to, blank);
      dirs[count++] = static_cast<std::uint8_t>(d);
      grid_.slide(blank);
    }
    f.count = static_cast<std::uint8_t>(count);
    f.next = 0;
    for (unsigned c = 0; c < count; ++c) {
      heuristic_.finish(evals[c]);
      // Insertion by h; equal values keep the fixed direction order.
      unsigned i = c;
      while (i > 0 && H::value(f.eval[i - 1]) > H::value(evals[c])) {
        f.eval[i] = f.eval[i - 1];
        f.dir[i] = f.dir[i - 1];
        --i;
      }
      f.eval[i] = evals[c];
      f.dir[i] = dirs[c];
    }
  }

  static constexpr int kFinished = -1, kGaveUp = -2;

  // One iteration with weight w (scaled) over the nodes with g + w x h <= w x bound_ and
  // g + h <= cost, stopping after `budget` expansions: the length of the solution found, or
  // kFinished (bound_ raised), or kGaveUp (nothing learnt; the board is restored).
  int search_iteration(std::int64_t w, std::int64_t cost, std::uint64_t budget) {
    unsigned next_bound = std::numeric_limits<unsigned>::max();
    ++stamp_;
    // The table starts small (a short search touches few of its pages) and grows to the size
    // of the next iteration as the last one foretells it, up to a cap.
    const unsigned cap = limits_.table_log2;
    unsigned want = table_.log2_size();
    while (want < cap && (std::uint64_t{1} << want) < 8 * last_nodes_) ++want;
    if (want > table_.log2_size()) table_.resize(want);
    const std::uint64_t start = nodes_;
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - nodes_;
    const int length = iteration(w, w * bound_, cost, next_bound, nodes_ + std::min(budget, room));
    last_nodes_ = nodes_ - start;
    if (length != kFinished) return length;
    if (next_bound == std::numeric_limits<unsigned>::max()) {
      throw std::logic_error("search exhausted the board without reaching the goal");
    }
    // Every path to the goal passes a node the iteration cut off (or one it reached before no
    // deeper), so the optimal length is at least the smallest g + h among them; every cut node
    // has g + h above bound_ (g + w x h > w x bound_ implies it), so the bound grows.
    bound_ = std::max(bound_ + 1, round_up(next_bound));
    if (ceiling_.proven != nullptr) *ceiling_.proven = bound_;
    return kFinished;
  }

  std::string path(int length, std::int64_t cost) const {
    if (length > cost) throw std::logic_error("search returned a path above its cost bound");
    std::string moves(static_cast<std::size_t>(length), ' ');
    for (int i = 0; i < length; ++i) moves[i] = kDirLetter[frames_[i].dir[frames_[i].taken]];
    return moves;
  }

  // Depth-first search of the nodes with g + W' x h <= threshold (W' the search weight) and
  // g + h <= cost: the length of the solution found, or -1 with the smallest g + h among the
  // nodes cut off in `bound`.
  int iteration(std::int64_t w, std::int64_t threshold, std::int64_t cost, unsigned& bound,
                std::uint64_t stop_at) {
    std::size_t depth = 0;
    packer_.pack(grid_, key_);
    table_.visit(key_, stamp_, 0);
    expand(0, 4);
    for (;;) {
      Frame& f = frames_[depth];
      if (nodes_ >= stop_at) {
        // Out of budget: back to the root, the moves and the heuristic undone.
        if (depth == 0) return kGaveUp;
        f.next = f.count;
      }
      if (f.next == f.count) {
        if (depth == 0) return kFinished;
        --depth;
        Frame& parent = frames_[depth];
        const Cell at = grid_.blank();
        const Cell back = geo_.neighbor[at][reverse(parent.dir[parent.taken])];
        packer_.move(key_, grid_.slide(back), at, back);
        heuristic_.revert(parent.eval[parent.taken], parent.saved);
        continue;
      }
      const unsigned i = f.next++;
      const unsigned h = H::value(f.eval[i]);
      const std::int64_t value = static_cast<std::int64_t>(depth + 1) * kScale + w * h;
      if (value > threshold || static_cast<std::int64_t>(depth + 1 + h) > cost) {
        // The remaining children have the same g and no smaller h.
        if (depth + 1 + h < bound) bound = static_cast<unsigned>(depth + 1 + h);
        f.next = f.count;
        continue;
      }
      if (depth + 1 >= kMaxDepth<L>) continue;
      f.taken = static_cast<std::uint8_t>(i);
      const Cell at = grid_.blank();
      const Cell to = geo_.neighbor[at][f.dir[i]];
      const Cell tile = grid_.slide(to);
      if (h == 0) return static_cast<int>(depth + 1);
      packer_.move(key_, tile, at, to);
      // Only boards with room left under the threshold are worth a table probe: below the
      // others the subtree is smaller than the probe's cost.
      if (threshold - value >= kTableSlack &&
          !table_.visit(key_, stamp_, static_cast<Depth>(depth + 1))) {
        // Reached before in this iteration, no deeper: its subtree is searched already.
        grid_.slide(at);
        packer_.move(key_, tile, at, to);
        continue;
      }
      f.saved = heuristic_.commit(f.eval[i]);
      ++depth;
      if (depth >= frames_.size()) frames_.resize(frames_.size() * 2);
      expand(depth, frames_[depth - 1].dir[i]);
    }
  }

  unsigned round_up(unsigned b) const { return b + ((b & 1u) != parity_); }
  const Geo& geo_;
  G grid_;
  H& heuristic_;
  std::int64_t weight_;
  const Ceiling ceiling_;
  const Limits limits_;
  BeamSearch<H, KW> beam_;
  std::uint64_t last_nodes_ = 0;
  unsigned parity_ = 0;
  unsigned bound_ = 0;
  const StopControl& stop_;
  KeyPacker<KW, L> packer_;
  TranspositionTable<KW, Depth> table_;
  StateKey<KW> key_;
  std::uint32_t stamp_ = 0;
  std::vector<Frame> frames_;
  std::uint64_t nodes_ = 0;
};

template <class H, unsigned KW>
SearchResult run_with_key(const Problem& problem, const BasicGeometry<typename H::Layout>& geo,
                          H& heuristic, std::int64_t weight_scaled, const StopControl& stop,
                          const Limits& limits, const Ceiling& ceiling) {
  const BasicGrid<typename H::Layout> grid = make_grid<typename H::Layout>(problem.cells);
  SearchResult result;
  WeightedIda<H, KW> ida(geo, grid, heuristic, weight_scaled, stop, limits, ceiling);
  result.moves = ida.run();
  result.nodes = ida.nodes();
  result.lower_bound = ida.bound();
  return result;
}

// Up to 64 cells: keys of a fixed size, the compact layout's limits.
template <class H>
SearchResult run_compact(const Problem& problem, const Geometry& geo, H& heuristic,
                         std::int64_t weight_scaled, const StopControl& stop,
                         const Ceiling& ceiling) {
  const unsigned words = key_words(geo.cells);
  const Limits limits = compact_limits(words);
  switch (words) {
    case 1:
    case 2:
      return run_with_key<H, 2>(problem, geo, heuristic, weight_scaled, stop, limits, ceiling);
    case 3:
    case 4:
      return run_with_key<H, 4>(problem, geo, heuristic, weight_scaled, stop, limits, ceiling);
    case 5:
      return run_with_key<H, 5>(problem, geo, heuristic, weight_scaled, stop, limits, ceiling);
    default:
      return run_with_key<H, 7>(problem, geo, heuristic, weight_scaled, stop, limits, ceiling);
  }
}

// Above 64 cells with heuristic H of a wide layout: the memory checked and the limits set before
// anything of the board's size is allocated, then the geometry made for this search.
template <template <class> class Heuristic, class L>
SearchResult run_wide(const Problem& problem, std::int64_t weight_scaled, const StopControl& stop,
                      const Ceiling& ceiling) {
  using H = Heuristic<L>;
  using Cell = typename L::Cell;
  const common::Shape shape = problem.shape;
  const std::size_t cells = shape.cells();
  WideSizes sizes;
  sizes.rows = shape.rows;
  sizes.cols = shape.cols;
  sizes.key_words = key_words(cells);
  sizes.cell_bytes = sizeof(Cell);
  sizes.entry_bytes = TranspositionTable<0, typename L::Depth>::entry_bytes(sizes.key_words);
  // A beam's board: the node, its grid's two arrays, its heuristic's lines and its key.
  sizes.node_bytes = BeamSearch<H, 0>::kNodeBytes + 2 * cells * sizeof(Cell) +
                     (shape.rows + shape.cols) * sizeof(Cell) +
                     sizes.key_words * sizeof(std::uint64_t);
  sizes.candidate_bytes = BeamSearch<H, 0>::kCandidateBytes;
  sizes.frame_bytes = sizeof(typename WeightedIda<H, 0>::Frame);
  sizes.lower_bound = board_bound(shape, problem.cells, problem.goal, false);
  const Limits limits = wide_limits(sizes);
  stop.check();
  const BasicGeometry<L> geo = make_geometry<L>(shape, problem.goal);
  stop.check();
  H heuristic(geo);
  return run_with_key<H, 0>(problem, geo, heuristic, weight_scaled, stop, limits, ceiling);
}

template <class L>
SearchResult search_wide(const Problem& problem, Heuristic heuristic, std::int64_t weight_scaled,
                         const StopControl& stop, const Ceiling& ceiling) {
  if (heuristic == Heuristic::manhattan) {
    return run_wide<BasicManhattan, L>(problem, weight_scaled, stop, ceiling);
  }
  return run_wide<BasicLinearConflict, L>(problem, weight_scaled, stop, ceiling);
}

std::int64_t scaled_weight(double weight) {
  return static_cast<std::int64_t>(std::floor(std::min(weight, kMaxWeight) * kScale));
}

// The geometry of a compact board: a square's with the standard goal from the static table,
// any other made in `room`.
const Geometry& compact_geometry(const Problem& problem, Geometry& room) {
  const common::Shape shape = problem.shape;
  if (problem.goal.empty() && shape.square()) return geometry(shape.rows);
  room = make_geometry<CompactLayout>(shape, problem.goal);
  return room;
}

bool uses_tables(Heuristic heuristic) {
  return heuristic == Heuristic::pdb_5x5 || heuristic == Heuristic::pdb;
}

// The pattern set for a search or a bound: of the board's shape, and the goal the standard one.
const PatternSet& tables_for(const Geometry& geo, const PatternSet* set) {
  if (set == nullptr || set->shape != geo.shape() || !geo.standard_goal) {
    throw std::logic_error("the large search needs pattern tables of the board's shape and goal");
  }
  return *set;
}

}  // namespace

SearchResult search(const Problem& problem, Heuristic heuristic, double weight,
                    const StopControl& stop, const PatternSet* set, const Ceiling& ceiling) {
  SearchResult result;
  result.heuristic = heuristic;
  const std::size_t cells = problem.shape.cells();
  if (cells <= 1) return result;
  const std::int64_t scaled = scaled_weight(weight);
  if (cells >= kShortCellsBelow) {
    result = search_wide<WideLayout<std::uint32_t>>(problem, heuristic, scaled, stop, ceiling);
  } else if (cells > kMaxCells) {
    result = search_wide<WideLayout<std::uint16_t>>(problem, heuristic, scaled, stop, ceiling);
  } else {
    Geometry room;
    const Geometry& geo = compact_geometry(problem, room);
    if (uses_tables(heuristic) && geo.mirrored) {
      PatternHeuristic h(geo, tables_for(geo, set));
      result = run_compact(problem, geo, h, scaled, stop, ceiling);
    } else if (uses_tables(heuristic) && tables_for(geo, set).two_splits()) {
      SplitPatternHeuristic h(geo, *set);
      result = run_compact(problem, geo, h, scaled, stop, ceiling);
    } else if (uses_tables(heuristic)) {
      PlainPatternHeuristic h(geo, tables_for(geo, set));
      result = run_compact(problem, geo, h, scaled, stop, ceiling);
    } else if (heuristic == Heuristic::manhattan) {
      ManhattanHeuristic h(geo);
      result = run_compact(problem, geo, h, scaled, stop, ceiling);
    } else {
      LinearConflictHeuristic h(geo);
      result = run_compact(problem, geo, h, scaled, stop, ceiling);
    }
  }
  result.heuristic = heuristic;
  return result;
}

unsigned lower_bound(const Problem& problem, Heuristic heuristic, const PatternSet* set) {
  const std::size_t cells = problem.shape.cells();
  if (cells <= 1) return 0;
  if (cells > kMaxCells) {
    // The same values, from the cells themselves.
    return board_bound(problem.shape, problem.cells, problem.goal,
                       heuristic != Heuristic::manhattan);
  }
  Geometry room;
  const Geometry& geo = compact_geometry(problem, room);
  const Grid grid = make_grid(problem.cells);
  if (uses_tables(heuristic)) {
    const PatternSet& tables = tables_for(geo, set);
    if (geo.mirrored) return PatternHeuristic(geo, tables).init(grid);
    return tables.two_splits() ? SplitPatternHeuristic(geo, tables).init(grid)
                               : PlainPatternHeuristic(geo, tables).init(grid);
  }
  if (heuristic == Heuristic::manhattan) return ManhattanHeuristic(geo).init(grid);
  return LinearConflictHeuristic(geo).init(grid);
}

}  // namespace korvane::solver::large
