// Beam search under a cost bound for the large search: from the start board, depth by depth,
// the children of the boards kept at one depth are scored by h and the `width` best are kept for
// the next; a child with g + h above the bound is dropped (h admissible: it cannot lead to a
// solution within the bound), so is one the search reached before no deeper (a transposition
// table). A goal reached is a solution no longer than the bound; a beam that empties proves
// nothing. It finds solutions within a bound quickly where the depth-first search would have to
// search a large part of the space under it.
//
// Contract: the grid belongs to the geometry and the heuristic's board; the width is taken between
// 1 and 2^23 / (cost + 1), the cost below 2^23. The memory (boards and heuristic states of two
// depths, the parents of every depth, a table of up to 2^limits.beam_table_log2 entries: about
// 150 MB at width 2^16 on 5x5) is allocated when a run starts (a wide board's slots once a
// search, when the beam first grows to them), none per node; a failed allocation throws
// std::bad_alloc. Polls `stop` every limits.poll_mask + 1 expansions (throws Stopped).
// Deterministic: ties are broken by the order of the parents and the fixed order of the
// directions.
#ifndef KORVANE_SOLVER_LARGE_BEAM_H_
#define KORVANE_SOLVER_LARGE_BEAM_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "src/solver/large/board.h"
#include "src/solver/large/limits.h"
#include "src/solver/large/transposition.h"
#include "src/solver/stop_control.h"

namespace korvane::solver::large {

template <class H, unsigned KW>
class BeamSearch {
 public:
  using L = typename H::Layout;
  using Geo = BasicGeometry<L>;
  using G = BasicGrid<L>;
  using Cell = typename L::Cell;
  using Depth = typename L::Depth;
  // The most boards a run keeps over all its depths.
  static constexpr std::size_t kMaxSlots = std::size_t{1} << 23;

  BeamSearch(const Geo& geo, const H& heuristic, const StopControl& stop,
             const Limits& limits = Limits())
      : geo_(geo),
        prototype_(heuristic),
        stop_(stop),
        poll_mask_(limits.poll_mask),
        max_table_log2_(limits.beam_table_log2),
        packer_(geo.cells),
        table_(std::min(10u, limits.beam_table_log2), key_words(geo.cells)) {}

  // A solution of at most `cost` moves from `start` (true, `moves` set), or false when the beam
  // emptied before reaching the goal.
  bool run(const G& start, std::size_t width, unsigned cost, std::string& moves) {
    // The parents of every depth are kept: the width is capped so they stay within kMaxSlots.
    width = std::clamp<std::size_t>(width, 1, std::max<std::size_t>(1, kMaxSlots / (cost + 1)));
    if (cur_.size() < width) {
      const Node blank{prototype_, start, packer_.blank_key(), 4};
      cur_.resize(width, blank);
      next_.resize(width, blank);
    }
    candidates_.clear();
    candidates_.reserve(3 * width + 1);
    parent_.assign(std::size_t{cost + 1} * width, 0);
    dir_.assign(std::size_t{cost + 1} * width, 0);
    unsigned log2 = std::min(10u, max_table_log2_);
    while (log2 < max_table_log2_ && (std::size_t{1} << log2) < 4 * width * (cost + 1)) ++log2;
    if (log2 != table_.log2_size()) table_.resize(log2);
    ++stamp_;

    cur_[0].grid = start;
    cur_[0].h = prototype_;
    if (cur_[0].h.init(start) == 0) {
      moves.clear();
      return true;
    }
    packer_.pack(start, cur_[0].key);
    cur_[0].came = 4;
    table_.visit(cur_[0].key, stamp_, 0);
    std::size_t count = 1;
    for (unsigned depth = 0; depth < cost && count > 0; ++depth) {
      candidates_.clear();
      for (std::size_t s = 0; s < count; ++s) {
        if ((++nodes_ & poll_mask()) == 0) stop_.check();
        Node& n = cur_[s];
        const Cell blank = n.grid.blank();
        for (unsigned d = 0; d < 4; ++d) {
          if (n.came < 4 && d == reverse(n.came)) continue;
          const Cell to = geo_.neighbor[blank][d];
          if (to == L::kNoCell) continue;
          const Cell tile = n.grid.slide(to);
          Candidate c;
          c.eval = n.h.eval(n.grid, tile, to, blank);
          n.h.finish(c.eval);
          n.grid.slide(blank);
          c.h = static_cast<Depth>(H::value(c.eval));
          if (depth + 1 + std::size_t{c.h} > cost) continue;
          c.parent = static_cast<std::uint32_t>(s);
          c.dir = static_cast<std::uint8_t>(d);
          if (c.h == 0) {
            moves.assign(depth + 1, ' ');
            moves[depth] = kDirLetter[d];
            std::size_t slot = s;
            for (unsigned level = depth; level > 0; --level) {
              moves[level - 1] = kDirLetter[dir_[level * width + slot]];
              slot = parent_[level * width + slot];
            }
            return true;
          }
          if constexpr (KW > 0) {
            c.key = n.key;
            packer_.move(c.key, tile, blank, to);
          }
          candidates_.push_back(c);
        }
      }
      // The best `width` by h; candidates are in parent and direction order, so the index
      // breaks ties deterministically.
      const auto better = [](const Candidate& a, const Candidate& b) {
        return a.h != b.h ? a.h < b.h : a.parent != b.parent ? a.parent < b.parent : a.dir < b.dir;
      };
      if (candidates_.size() > width) {
        std::nth_element(candidates_.begin(), candidates_.begin() + std::ptrdiff_t(width),
                         candidates_.end(), better);
        candidates_.resize(width);
      }
      count = 0;
      for (const Candidate& c : candidates_) {
        // Only the boards kept are recorded: one reached before no deeper is dropped. A wide
        // key is made in the slot the child would take.
        Node& n = next_[count];
        if constexpr (KW > 0) {
          // The parent is read only for a child kept.
          if (!table_.visit(c.key, stamp_, static_cast<Depth>(depth + 1))) continue;
          n.key = c.key;
        } else {
          const Node& p = cur_[c.parent];
          const Cell at = p.grid.blank(), to = geo_.neighbor[at][c.dir];
          n.key = p.key;
          packer_.move(n.key, p.grid.cell[to], at, to);
          if (!table_.visit(n.key, stamp_, static_cast<Depth>(depth + 1))) continue;
        }
        const Node& p = cur_[c.parent];
        const Cell to = geo_.neighbor[p.grid.blank()][c.dir];
        const std::size_t j = count++;
        n.grid = p.grid;
        n.h = p.h;
        n.grid.slide(to);
        n.h.commit(c.eval);
        n.came = c.dir;
        parent_[(depth + 1) * width + j] = c.parent;
        dir_[(depth + 1) * width + j] = c.dir;
      }
      cur_.swap(next_);
    }
    return false;
  }
  std::uint64_t nodes() const { return nodes_; }

 private:
  struct Node {
    H h;
    G grid;
    StateKey<KW> key;
    std::uint8_t came = 4;
  };
  struct NoKey {};
  struct Candidate {
    typename H::Eval eval;
    // The child's key when keys have a fixed size; a wide one is made for the children kept.
    [[no_unique_address]] std::conditional_t<(KW > 0), StateKey<KW>, NoKey> key;
    std::uint32_t parent;
    Depth h;
    std::uint8_t dir;
  };

 public:
  // What a board kept and a child scored take, without the arrays a wide board allocates.
  static constexpr std::size_t kNodeBytes = sizeof(Node);
  static constexpr std::size_t kCandidateBytes = sizeof(Candidate);

 private:
  const Geo& geo_;
  const H prototype_;
  const StopControl& stop_;
  const std::uint64_t poll_mask_;
  std::uint64_t poll_mask() const { return L::kCompact ? kCompactPollMask : poll_mask_; }
  const unsigned max_table_log2_;
  KeyPacker<KW, L> packer_;
  TranspositionTable<KW, Depth> table_;
  std::uint32_t stamp_ = 0;
  std::vector<Node> cur_, next_;
  std::vector<Candidate> candidates_;
  std::vector<std::uint32_t> parent_;
  std::vector<std::uint8_t> dir_;
  std::uint64_t nodes_ = 0;
};

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_BEAM_H_
