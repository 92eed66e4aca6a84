#include "src/solver/pattern_db.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

namespace korvane::solver {
namespace {

constexpr std::uint32_t kAllCells = 0xFFFF;
constexpr std::uint32_t kColumn0 = 0x1111, kColumn3 = 0x8888;

// The free cells reachable from `cells` through `free` (4-neighbour flood fill on 16 bits).
inline std::uint32_t region(std::uint32_t cells, std::uint32_t free) {
  for (;;) {
    const std::uint32_t grown = (cells | (cells << 4) | (cells >> 4) | ((cells << 1) & ~kColumn0) |
                                 ((cells >> 1) & ~kColumn3)) &
                                free;
    const std::uint32_t next = grown | cells;
    if (next == cells) return cells;
    cells = next;
  }
}

// The cells next to any of `cells`.
inline std::uint32_t around(std::uint32_t cells) {
  return ((cells << 4) | (cells >> 4) | ((cells << 1) & ~kColumn0) | ((cells >> 1) & ~kColumn3)) &
         kAllCells;
}

// Free cells as bits of their rank among the free cells, and back.
// With 16-bit masks the cells are the bits themselves; 8-bit masks (8 free cells, 8 tiles)
// number the free cells by rank.
template <class Mask>
inline Mask compress(std::uint32_t cells, std::uint32_t free) {
  if constexpr (sizeof(Mask) >= 2) return static_cast<Mask>(cells & free);
  Mask m = 0;
  unsigned rank = 0;
  for (std::uint32_t f = free; f != 0; f &= f - 1, ++rank) {
    if (cells & f & (~f + 1)) m = static_cast<Mask>(m | (1u << rank));
  }
  return m;
}
template <class Mask>
inline std::uint32_t expand(Mask m, std::uint32_t free) {
  if constexpr (sizeof(Mask) >= 2) return m & free;
  std::uint32_t cells = 0;
  unsigned rank = 0;
  for (std::uint32_t f = free; f != 0; f &= f - 1, ++rank) {
    if (m & (1u << rank)) cells |= f & (~f + 1);
  }
  return cells;
}

// The cells of placement `index` of K tiles; the radices are constants here, so the divisions
// are multiplications.
template <unsigned K>
inline void decode(std::uint32_t index, std::uint8_t* cells) {
  unsigned ranks[K];
  for (unsigned i = K; i-- > 0;) {
    ranks[i] = index % (kPatternCells - i);
    index /= (kPatternCells - i);
  }
  std::uint32_t used = 0;
  for (unsigned i = 0; i < K; ++i) {
    // The ranks[i]-th cell the tiles before leave free: step over the used cells at or below.
    unsigned c = ranks[i];
    for (std::uint32_t u = used; u != 0; u &= u - 1) {
      if (static_cast<unsigned>(__builtin_ctz(u)) > c) break;
      ++c;
    }
    cells[i] = static_cast<std::uint8_t>(c);
    used |= 1u << c;
  }
}

template <unsigned K, class Mask>
class Builder {
  static constexpr unsigned k_ = K;

 public:
  Builder(std::span<const std::uint8_t> tiles, const BuildSettings& settings)
      : count_(placement_count(k_)),
        settings_(settings),
        dist_(count_, kPatternUnset),
        slots_(count_) {
    for (unsigned i = 0; i < k_; ++i) goal_[i] = static_cast<std::uint8_t>(tiles[i] - 1);
    // weight_[i]: the place value of tile i's rank in the index.
    std::int64_t w = 1;
    for (unsigned i = k_; i-- > 0;) {
      weight_[i] = w;
      w *= kPatternCells - i;
    }
  }

  std::vector<std::uint8_t> run() {
    const std::uint64_t start = placement_index(goal_, k_);
    std::uint32_t occupied = 0;
    for (unsigned i = 0; i < k_; ++i) occupied |= 1u << goal_[i];
    const std::uint32_t free = ~occupied & kAllCells;
    // The blank's goal is the last cell, which no tile pattern holds.
    const Mask first = compress<Mask>(region(1u << 15, free), free);
    slots_[start].seen = first;
    slots_[start].layer[0] = first;
    const unsigned threads = std::max(1u, settings_.threads);
    for (unsigned depth = 0;; ++depth) {
      if (depth >= kPatternUnset) throw std::logic_error("pattern table deeper than an entry");
      chunk_.store(0);
      any_.store(false);
      failed_.store(false);
      shared_ = threads > 1;
      any_local_ = false;
      if (threads == 1) {
        work(static_cast<std::uint8_t>(depth), true);
        if (any_local_) any_.store(true);
      } else {
        std::vector<std::thread> pool;
        pool.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
          pool.emplace_back([this, depth] { work(static_cast<std::uint8_t>(depth), false); });
        }
        work(static_cast<std::uint8_t>(depth), true);
        for (std::thread& t : pool) t.join();
      }
      if (error_) std::rethrow_exception(error_);
      if (!any_.load()) break;
    }
    if (std::find(dist_.begin(), dist_.end(), kPatternUnset) != dist_.end()) {
      throw std::logic_error("pattern table left placements unreached");
    }
    return std::move(dist_);
  }

 private:
  static constexpr std::uint64_t kChunk = 1 << 14;

  // Expands every state of the current depth in the chunks this thread takes; the main thread
  // also reports progress and polls the stop control.
  void work(std::uint8_t depth, bool main) {
    try {
      for (;;) {
        if (failed_.load(std::memory_order_relaxed)) return;
        if (main) settings_.stop.check();
        const std::uint64_t begin = chunk_.fetch_add(kChunk);
        if (begin >= count_) return;
        const std::uint64_t end = std::min(count_, begin + kChunk);
        std::uint64_t reached = 0;
        for (std::uint64_t p = begin; p < end; ++p) {
          Mask& now = slots_[p].layer[depth & 1];
          const Mask m = now;
          if (m == 0) continue;
          now = 0;
          if (dist_[p] == kPatternUnset) {
            dist_[p] = depth;
            ++reached;
          }
          expand_placement(p, m, (depth + 1) & 1);
        }
        if (reached != 0) {
          const std::uint64_t total = done_.fetch_add(reached) + reached;
          if (main && settings_.progress) {
            settings_.progress(static_cast<double>(total) / static_cast<double>(count_));
          }
        }
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(error_mutex_);
      if (!error_) error_ = std::current_exception();
      failed_.store(true);
    }
  }

  void expand_placement(std::uint64_t p, Mask m, unsigned next_layer) {
    std::uint8_t cells[8];
    decode<K>(static_cast<std::uint32_t>(p), cells);
    // tile_at[c]: which pattern tile stands on cell c (k_ for none); before[i]: the cells of
    // the tiles before tile i, whose ranks tile i's rank is counted against.
    std::uint8_t tile_at[16];
    std::uint32_t before[8];
    std::uint32_t occupied = 0;
    for (unsigned c = 0; c < 16; ++c) tile_at[c] = static_cast<std::uint8_t>(k_);
    for (unsigned i = 0; i < k_; ++i) {
      before[i] = occupied;
      occupied |= 1u << cells[i];
      tile_at[cells[i]] = static_cast<std::uint8_t>(i);
    }
    const std::uint32_t free = ~occupied & kAllCells;
    std::uint32_t pending = expand<Mask>(m, free);
    while (pending != 0) {
      const std::uint32_t blank_region = region(pending & (~pending + 1), free);
      pending &= ~blank_region;
      const std::uint32_t reachable = around(blank_region) & occupied;
      for (std::uint32_t movers = reachable; movers != 0; movers &= movers - 1) {
        const unsigned from = static_cast<unsigned>(__builtin_ctz(movers));
        const unsigned i = tile_at[from];
        // The tile slides into a free cell of the region next to it; the blank ends where the
        // tile was.
        for (std::uint32_t targets = around(1u << from) & blank_region; targets != 0;
             targets &= targets - 1) {
          const unsigned to = static_cast<unsigned>(__builtin_ctz(targets));
          const std::uint64_t child = p + child_offset(i, from, to, before[i], tile_at);
          const std::uint32_t child_free = free ^ (1u << to) ^ (1u << from);
          visit(child, from, child_free, next_layer);
        }
      }
    }
  }

  // The change of the placement index when tile i moves from `from` to `to` (next to it): its
  // own rank moves by the cells passed, less the earlier tiles among them; a later tile's rank
  // moves by one when its cell lies strictly between the two (only on a vertical move).
  std::int64_t child_offset(unsigned i, unsigned from, unsigned to, std::uint32_t earlier,
                            const std::uint8_t* tile_at) const {
    std::int64_t offset = (static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from) -
                           (static_cast<std::int64_t>(popcount16(earlier & ((1u << to) - 1))) -
                            static_cast<std::int64_t>(popcount16(earlier & ((1u << from) - 1))))) *
                          weight_[i];
    if (to == from + 4 || from == to + 4) {
      const unsigned low = from < to ? from : to;
      const std::int64_t sign = to > from ? 1 : -1;
      for (unsigned c = low + 1; c < low + 4; ++c) {
        const unsigned j = tile_at[c];
        if (j < k_ && j > i) offset += sign * weight_[j];
      }
    }
    return offset;
  }

  void visit(std::uint64_t child, unsigned blank, std::uint32_t child_free, unsigned next_layer) {
    Slot& slot = slots_[child];
    // Regions are marked whole, so the blank's cell tells whether this one was reached; the
    // region itself is only worked out for new states.
    const Mask probe = compress<Mask>(1u << blank, child_free);
    if (!shared_) {
      if ((slot.seen & probe) == 0) {
        const Mask bits = compress<Mask>(region(1u << blank, child_free), child_free);
        slot.seen = static_cast<Mask>(slot.seen | bits);
        slot.layer[next_layer] = static_cast<Mask>(slot.layer[next_layer] | bits);
        any_local_ = true;
      }
      return;
    }
    std::atomic_ref<Mask> seen(slot.seen);
    if ((seen.load(std::memory_order_relaxed) & probe) != 0) return;
    const Mask bits = compress<Mask>(region(1u << blank, child_free), child_free);
    const Mask before = seen.fetch_or(bits, std::memory_order_relaxed);
    if ((before & probe) != 0) return;
    std::atomic_ref<Mask>(slot.layer[next_layer]).fetch_or(bits, std::memory_order_relaxed);
    any_.store(true, std::memory_order_relaxed);
  }

  std::uint64_t count_;
  const BuildSettings& settings_;
  std::uint8_t goal_[8] = {};
  std::int64_t weight_[8] = {};
  std::vector<std::uint8_t> dist_;
  // Per placement: the free cells of states reached so far, and of the states of the current
  // and the next depth (layer[depth & 1] is the current one).
  struct Slot {
    Mask seen = 0;
    Mask layer[2] = {0, 0};
  };
  std::vector<Slot> slots_;
  std::atomic<std::uint64_t> chunk_{0}, done_{0};
  std::atomic<bool> any_{false}, failed_{false};
  bool shared_ = false;     // several threads: the bitmaps are updated atomically
  bool any_local_ = false;  // one thread: whether the depth reached new states
  std::mutex error_mutex_;
  std::exception_ptr error_;
};

}  // namespace

std::uint64_t placement_count(unsigned k) {
  std::uint64_t n = 1;
  for (unsigned i = 0; i < k; ++i) n *= kPatternCells - i;
  return n;
}

void placement_cells(std::uint64_t index, unsigned k, std::uint8_t* cells) {
  unsigned ranks[16];
  for (unsigned i = k; i-- > 0;) {
    const unsigned radix = kPatternCells - i;
    ranks[i] = static_cast<unsigned>(index % radix);
    index /= radix;
  }
  std::uint32_t used = 0;
  for (unsigned i = 0; i < k; ++i) {
    unsigned c = ranks[i];
    for (std::uint32_t u = used; u != 0; u &= u - 1) {
      if (static_cast<unsigned>(__builtin_ctz(u)) > c) break;
      ++c;
    }
    cells[i] = static_cast<std::uint8_t>(c);
    used |= 1u << c;
  }
}

std::vector<std::uint8_t> build_pattern_table(std::span<const std::uint8_t> tiles,
                                              const BuildSettings& settings) {
  if (tiles.empty() || tiles.size() > 8) throw std::invalid_argument("1 to 8 pattern tiles");
  std::uint32_t seen = 0;
  for (const std::uint8_t t : tiles) {
    if (t < 1 || t > 15 || (seen & (1u << t))) {
      throw std::invalid_argument("pattern tiles must be distinct values 1 to 15");
    }
    seen |= 1u << t;
  }
  switch (tiles.size()) {
    case 1:
      return Builder<1, std::uint16_t>(tiles, settings).run();
    case 2:
      return Builder<2, std::uint16_t>(tiles, settings).run();
    case 3:
      return Builder<3, std::uint16_t>(tiles, settings).run();
    case 4:
      return Builder<4, std::uint16_t>(tiles, settings).run();
    case 5:
      return Builder<5, std::uint16_t>(tiles, settings).run();
    case 6:
      return Builder<6, std::uint16_t>(tiles, settings).run();
    case 7:
      return Builder<7, std::uint16_t>(tiles, settings).run();
    default:
      return Builder<8, std::uint8_t>(tiles, settings).run();
  }
}

std::vector<std::vector<std::uint8_t>> pattern_partition(Heuristic kind) {
  switch (kind) {
    case Heuristic::pdb_555:
      return {{1, 5, 6, 9, 13}, {2, 3, 4, 7, 8}, {10, 11, 12, 14, 15}};
    case Heuristic::pdb_663:
      return {{1, 5, 6, 9, 10, 13}, {7, 8, 11, 12, 14, 15}, {2, 3, 4}};
    case Heuristic::pdb_78:
      return {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15}};
    default:
      throw std::invalid_argument("not a 4x4 pattern set");
  }
}

std::uint64_t pattern_set_entries(Heuristic kind) {
  std::uint64_t n = 0;
  for (const auto& tiles : pattern_partition(kind)) {
    n += placement_count(static_cast<unsigned>(tiles.size()));
  }
  return n;
}

PatternSet make_pattern_set(Heuristic kind, std::vector<std::uint8_t> storage) {
  if (storage.size() != pattern_set_entries(kind)) {
    throw std::invalid_argument("pattern tables of the wrong size");
  }
  PatternSet set;
  set.kind = kind;
  set.storage = std::move(storage);
  std::size_t offset = 0;
  for (auto& tiles : pattern_partition(kind)) {
    const std::size_t n = placement_count(static_cast<unsigned>(tiles.size()));
    for (const std::uint8_t t : tiles)
      set.table_of[t] = static_cast<std::uint8_t>(set.tables.size());
    set.tables.push_back({std::move(tiles), {set.storage.data() + offset, n}});
    offset += n;
  }
  return set;
}

PatternSet build_pattern_set(Heuristic kind, const BuildSettings& settings) {
  const auto partition = pattern_partition(kind);
  const std::uint64_t total = pattern_set_entries(kind);
  std::vector<std::uint8_t> storage;
  storage.reserve(total);
  std::uint64_t done = 0;
  for (const auto& tiles : partition) {
    BuildSettings part = settings;
    const std::uint64_t n = placement_count(static_cast<unsigned>(tiles.size()));
    if (settings.progress) {
      part.progress = [&settings, done, n, total](double share) {
        settings.progress((static_cast<double>(done) + share * static_cast<double>(n)) /
                          static_cast<double>(total));
      };
    }
    const std::vector<std::uint8_t> table = build_pattern_table(tiles, part);
    storage.insert(storage.end(), table.begin(), table.end());
    done += n;
  }
  return make_pattern_set(kind, std::move(storage));
}

}  // namespace korvane::solver
