// IDA* on packed boards of side 2 to 4 over a heuristic policy, and its entry points.
#include "src/solver/small/ida.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "src/solver/small/packed_board.h"
#include "src/solver/small/pattern_policy.h"
#include "src/solver/small/policies.h"

namespace korvane::solver::small {
namespace {

// A board met in the current iteration of a search, at depth g. Slots are indexed by a hash of
// the board and overwritten freely (a lost slot only costs a search again).
struct Visit {
  std::uint64_t word = 0;
  std::uint32_t iteration = 0;  // 0: none yet
  std::uint32_t g = 0;
};

// The slots of a search (2^14 of them, 256 KB), and the number of the last iteration that
// used them.
struct Visits {
  static constexpr unsigned kBits = 14;
  std::vector<Visit> slots;
  std::uint32_t iteration = 0;

  // The slots made ready for one more iteration; its number is `iteration`.
  Visit* next_iteration() {
    if (slots.empty() || ++iteration == 0) {
      slots.assign(std::size_t{1} << kBits, Visit{});
      iteration = 1;
    }
    return slots.data();
  }
  static std::size_t slot_of(std::uint64_t word) {
    return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
  }
};

// Slots given back by finished searches, for the next ones on any thread (a search on a new
// thread then finds its memory ready): a fixed shelf of places taken and filled atomically, so
// that it holds no lock (a fork() child may use it at any moment). A search finding it empty
// makes its own; one finding it full frees its own.
class VisitShelf {
 public:
  std::unique_ptr<Visits> take() {
    for (auto& place : places_) {
      if (Visits* v = place.exchange(nullptr, std::memory_order_acquire)) {
        return std::unique_ptr<Visits>(v);
      }
    }
    return std::make_unique<Visits>();
  }
  void give(std::unique_ptr<Visits> v) {
    for (auto& place : places_) {
      Visits* empty = nullptr;
      if (place.compare_exchange_strong(empty, v.get(), std::memory_order_release)) {
        v.release();
        return;
      }
    }
  }

 private:
  std::array<std::atomic<Visits*>, 64> places_{};
};

// Never destroyed: a search may still be giving its slots back while the process exits.
VisitShelf& shelf() {
  static VisitShelf* const shelf = new VisitShelf;
  return *shelf;
}

template <int S, class Policy>
class Ida {
 public:
  static constexpr std::uint64_t kPoll = 4096;
  static constexpr std::uint64_t kVisitsAfter = 512;

  Ida(const Policy& policy, std::int64_t weight_num, std::int64_t weight_den,
      const StopControl& stop)
      : policy_(policy), wn_(weight_num), wd_(weight_den), stop_(stop) {}
  ~Ida() {
    if (held_) shelf().give(std::move(held_));
  }
  Ida(const Ida&) = delete;
  Ida& operator=(const Ida&) = delete;

  SearchResult run(std::uint64_t word) {
    const unsigned blank = blank_cell(word, S * S);
    const typename Policy::State start = policy_.init(word);
    SearchResult result;
    result.lower_bound = Policy::value(start);
    if (word == kGeometry<S>.goal) return result;
    std::int64_t bound = f_of(0, Policy::value(start));
    for (;;) {
      // The deepest path the threshold allows: g * wd <= bound.
      const std::int64_t depth = bound / wd_ + 2;
      if (depth > 100000) throw std::logic_error("search threshold out of range");
      path_.assign(static_cast<std::size_t>(depth), 0);
      next_bound_ = std::numeric_limits<std::int64_t>::max();
      bound_ = bound;
      // Boards met again in an iteration (by a path no shorter) are searched once, once the
      // search is past its first few hundred nodes.
      if (Policy::kTranspositions && nodes_ >= kVisitsAfter) {
        if (!held_) held_ = shelf().take();
        visits_ = held_->next_iteration();
        iteration_ = held_->iteration;
      }
      dfs(word, blank, 0, 4, start, Policy::value(start));
      if (found_) break;
      if (next_bound_ == std::numeric_limits<std::int64_t>::max()) {
        throw std::logic_error("search space exhausted: the board is not solvable");
      }
      bound = next_bound_;
    }
    result.moves.reserve(length_);
    for (unsigned i = 0; i < length_; ++i) result.moves.push_back(kLetters[path_[i]]);
    result.nodes = nodes_;
    return result;
  }

 private:
  std::int64_t f_of(unsigned g, unsigned h) const {
    return static_cast<std::int64_t>(g) * wd_ + static_cast<std::int64_t>(h) * wn_;
  }

  // Searches below a node whose h (the policy's value, raised by pathmax) is `h`; returns the
  // node's h as its children raised it (found_ set when the goal was met).
  unsigned dfs(std::uint64_t word, unsigned blank, unsigned g, unsigned previous,
               const typename Policy::State& state, unsigned h) {
    if (Policy::value(state) == 0 && word == kGeometry<S>.goal) {
      length_ = g;
      found_ = true;
      return 0;
    }
    if constexpr (Policy::kTranspositions) {
      if (visits_ != nullptr) {
        Visit& v = visits_[Visits::slot_of(word)];
        if (v.word == word && v.iteration == iteration_ && v.g <= g) return h;
        v = {word, iteration_, g};
      }
    }
    if ((++nodes_ & (kPoll - 1)) == 0) stop_.check();
    const MoveList& moves = kGeometry<S>.moves[blank][previous];
    const unsigned n = moves.count;
    // First every child's heuristic work is started (pattern tables prefetch their entries),
    // then the children are finished and searched in order.
    typename Policy::Pending pending[4];
    std::uint64_t nexts[4];
    const std::uint8_t* dirs = moves.direction;
    for (unsigned i = 0; i < n; ++i) {
      const unsigned to = moves.to[i];
      const unsigned tile = cell_value(word, to);
      nexts[i] = slide(word, blank, to);
      policy_.begin(state, word, nexts[i], tile, to, blank, dirs[i], pending[i]);
    }
    if constexpr (Policy::kOrderChildren) {
      // Children in the order of their f (then U, D, L, R): the last iteration meets the goal
      // sooner. The first child over the bound ends the loop; its f is the smallest over it.
      // Pathmax both ways (the heuristic need not be consistent): a node is at most one move
      // from each child, so its h is at least a child's h less one, and a child's at least the
      // node's less one; a node whose raised f passes the bound is cut with its children.
      const typename Policy::State* states[4];
      unsigned hs[4];
      std::int64_t fs[4];
      unsigned order[4];
      for (unsigned i = 0; i < n; ++i) {
        states[i] = &policy_.finish(pending[i]);
        hs[i] = Policy::value(*states[i]);
        if (hs[i] > h + 1) h = hs[i] - 1;
      }
      if (cut(g, h)) return h;
      for (unsigned i = 0; i < n; ++i) {
        if (hs[i] + 1 < h) hs[i] = h - 1;
        fs[i] = f_of(g + 1, hs[i]);
        unsigned j = i;
        for (; j > 0 && fs[order[j - 1]] > fs[i]; --j) order[j] = order[j - 1];
        order[j] = i;
      }
      for (unsigned k = 0; k < n; ++k) {
        const unsigned i = order[k];
        if (fs[i] > bound_) {
          if (fs[i] < next_bound_) next_bound_ = fs[i];
          break;
        }
        path_[g] = dirs[i];
        const unsigned child = dfs(nexts[i], moves.to[i], g + 1, dirs[i], *states[i], hs[i]);
        if (found_) return h;
        if (child > h + 1) {
          h = child - 1;
          if (cut(g, h)) return h;
        }
      }
      return h;
    }
    for (unsigned i = 0; i < n; ++i) {
      const typename Policy::State& child = policy_.finish(pending[i]);
      const unsigned hc = Policy::value(child);
      const std::int64_t f = f_of(g + 1, hc);
      if (f > bound_) {
        if (f < next_bound_) next_bound_ = f;
        continue;
      }
      path_[g] = dirs[i];
      dfs(nexts[i], moves.to[i], g + 1, dirs[i], child, hc);
      if (found_) return h;
    }
    return h;
  }

  // Whether a node at depth g with this h passes the bound (then the next bound is noted).
  bool cut(unsigned g, unsigned h) {
    const std::int64_t f = f_of(g, h);
    if (f <= bound_) return false;
    if (f < next_bound_) next_bound_ = f;
    return true;
  }

  const Policy& policy_;
  std::int64_t wn_, wd_;  // weight = wn_ / wd_
  const StopControl& stop_;
  std::vector<std::uint8_t> path_;
  std::int64_t bound_ = 0, next_bound_ = 0;
  std::uint64_t nodes_ = 0;
  unsigned length_ = 0;
  bool found_ = false;
  std::unique_ptr<Visits> held_;  // taken from the shelf once in use, given back at the end
  Visit* visits_ = nullptr;
  std::uint32_t iteration_ = 0;
};

// The weight (finite, >= 1) as a fraction wn / wd no larger than it (so the length bound still
// holds).
void weight_fraction(double weight, std::int64_t& wn, std::int64_t& wd) {
  if (weight == 1.0) {
    wn = wd = 1;
    return;
  }
  weight = std::min(weight, kMaxWeight);
  wd = 1024;
  wn = static_cast<std::int64_t>(std::floor(weight * 1024.0));
}

template <int S>
SearchResult search_side(const Board& board, Heuristic heuristic, double weight,
                         const StopControl& stop) {
  std::int64_t wn, wd;
  weight_fraction(weight, wn, wd);
  const std::uint64_t word = pack(board);
  if (heuristic == Heuristic::manhattan) {
    const ManhattanPolicy<S> policy;
    return Ida<S, ManhattanPolicy<S>>(policy, wn, wd, stop).run(word);
  }
  if (heuristic == Heuristic::linear_conflict) {
    const ConflictPolicy<S> policy;
    return Ida<S, ConflictPolicy<S>>(policy, wn, wd, stop).run(word);
  }
  throw std::logic_error("this heuristic has no packed search");
}

}  // namespace

SearchResult search(const Board& board, const PatternSet& patterns, double weight,
                    const StopControl& stop) {
  if (side_of(board) != 4) throw std::logic_error("pattern tables are for 4x4 boards");
  std::int64_t wn, wd;
  weight_fraction(weight, wn, wd);
  const PatternPolicy policy(patterns);
  return Ida<4, PatternPolicy>(policy, wn, wd, stop).run(pack(board));
}

SearchResult search(const Board& board, Heuristic heuristic, double weight,
                    const StopControl& stop) {
  switch (side_of(board)) {
    case 2:
      return search_side<2>(board, heuristic, weight, stop);
    case 3:
      return search_side<3>(board, heuristic, weight, stop);
    case 4:
      return search_side<4>(board, heuristic, weight, stop);
    default:
      throw std::logic_error("the packed search serves sides 2 to 4");
  }
}

}  // namespace korvane::solver::small
