// The 4x4 pattern tables' builder: breadth-first by depth over placements and blank regions.
#include "src/solver/small/pattern_builder.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "src/common/system.h"
#include "src/solver/small/pattern_entry.h"
#include "src/solver/small/placement.h"

namespace korvane::solver::small {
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
// The free cells among `cells` as bits of their rank among the free cells.
inline std::uint32_t ranked(std::uint32_t cells, std::uint32_t free) {
  std::uint32_t m = 0;
  unsigned rank = 0;
  for (std::uint32_t f = free; f != 0; f &= f - 1, ++rank) {
    if (cells & f & (~f + 1)) m |= 1u << rank;
  }
  return m;
}
template <class Mask>
inline Mask compress(std::uint32_t cells, std::uint32_t free) {
  if constexpr (sizeof(Mask) >= 2) return static_cast<Mask>(cells & free);
  return static_cast<Mask>(ranked(cells, free));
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
#pragma GCC unroll 8
  for (unsigned j = 0; j < K; ++j) {
    const unsigned i = K - 1 - j;
    ranks[i] = index % (kPatternCells - i);
    index /= (kPatternCells - i);
  }
  cells_of_ranks(ranks, K, cells);
}

// Zeroed memory for the build's bitmaps, in huge pages where the system offers them (the
// accesses are random over up to 1.5 GB; 4 KB pages would make most of them TLB misses).
template <class T>
class BigArray {
 public:
  explicit BigArray(std::size_t n) : bytes_(n * sizeof(T)) {
    void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, bytes_, MADV_HUGEPAGE);
#endif
    data_ = static_cast<T*>(p);
  }
  ~BigArray() {
    ::munmap(data_, bytes_);
  }
  BigArray(const BigArray&) = delete;
  BigArray& operator=(const BigArray&) = delete;
  T& operator[](std::size_t i) {
    return data_[i];
  }
  const T& operator[](std::size_t i) const {
    return data_[i];
  }

 private:
  std::size_t bytes_;
  T* data_;
};

// Breadth-first search by depth over (placement, blank region) states. A depth is expanded
// top-down (each state of the frontier marks its new children), or bottom-up (each state not
// reached yet looks for a parent in the frontier and stops at the first) once the frontier
// outgrows twice what is left: then most children top-down would generate are reached already.
// (Earlier, most states left have no parent in the frontier and bottom-up checks them all for
// nothing.) Bottom-up writes only its own placements, so it needs no atomic operations.
template <unsigned K, class Mask>
class Builder {
  static constexpr unsigned k_ = K;
  // Whether the masks number free cells by rank (8 free cells in 8 bits) or are the cells.
  static constexpr bool kRanked = sizeof(Mask) == 1;

 public:
  Builder(std::span<const std::uint8_t> tiles, const BuildControl& control)
      : count_(placement_count(k_)),
        control_(control),
        slots_(std::make_unique<BigArray<Slot>>(count_)),
        least_(count_) {
    common::reserve_huge(dist_, count_);
    dist_.resize(count_);
    // The free regions of every placement's cells, by free mask and cell (flood fills once per
    // mask here rather than once per state reached).
    regions_.assign(std::size_t{1} << 20, 0);
    for (std::uint32_t free = 0; free <= kAllCells; ++free) {
      if (popcount16(free) != kPatternCells - k_) continue;
      for (std::uint32_t left = free; left != 0;) {
        const std::uint32_t r = region(left & (~left + 1), free);
        left &= ~r;
        for (std::uint32_t c = r; c != 0; c &= c - 1) {
          regions_[free << 4 | static_cast<unsigned>(__builtin_ctz(c))] =
              static_cast<std::uint16_t>(r);
        }
      }
    }
    for (unsigned i = 0; i < k_; ++i) {
      goal_[i] = static_cast<std::uint8_t>(tiles[i] - 1);
      for (unsigned c = 0; c < 16; ++c) {
        const unsigned dr = c / 4 > goal_[i] / 4u ? c / 4 - goal_[i] / 4u : goal_[i] / 4u - c / 4;
        const unsigned dc = c % 4 > goal_[i] % 4u ? c % 4 - goal_[i] % 4u : goal_[i] % 4u - c % 4;
        md_[i][c] = static_cast<std::uint8_t>(dr + dc);
      }
    }
    // weight_[i]: the place value of tile i's rank in the index.
    std::int64_t w = 1;
    for (unsigned i = k_; i-- > 0;) {
      weight_[i] = w;
      w *= kPatternCells - i;
    }
  }

  // Searches the abstract space, then appends the table's entries (pattern_entry.h) to `out`
  // (grown only once the search's own memory is given back).
  void run(std::vector<std::uint8_t>& out) {
    const unsigned threads = control_.thread_count();
    shared_ = threads > 1;
    // Every entry starts unset; with cell masks, `seen` starts with the tiles' own cells so a
    // placement is complete when all 16 bits are set.
    parallel(threads, [this](std::uint64_t begin, std::uint64_t end, Tally&) {
      std::fill(dist_.begin() + static_cast<std::ptrdiff_t>(begin),
                dist_.begin() + static_cast<std::ptrdiff_t>(end), kPatternUnset);
      if constexpr (!kRanked) {
        for (std::uint64_t p = begin; p < end; ++p) {
          std::uint8_t cells[8];
          decode<K>(static_cast<std::uint32_t>(p), cells);
          std::uint32_t occupied = 0;
          for (unsigned i = 0; i < k_; ++i) occupied |= 1u << cells[i];
          slot(p).seen = static_cast<Mask>(occupied);
        }
      }
    });
    const std::uint64_t start = placement_rank(goal_, k_);
    std::uint32_t occupied = 0;
    for (unsigned i = 0; i < k_; ++i) occupied |= 1u << goal_[i];
    const std::uint32_t free = ~occupied & kAllCells;
    // The blank's goal is the last cell, which no pattern tile holds.
    const Mask first = compress<Mask>(region_of(15, free), free);
    slot(start).seen = static_cast<Mask>(slot(start).seen | first);
    slot(start).layer[0] = first;
    for (auto& a : active_) a.assign(count_ / 64 + 1, 0);
    active_[0][start / 64] |= std::uint64_t{1} << (start % 64);
    dist_[start] = 0;
    least_[start] = first;
    done_ = 1;
    const std::uint64_t all_cells = count_ * (kPatternCells - k_);
    std::uint64_t seen_cells = popcount16(first);
    std::uint64_t frontier_cells = seen_cells;
    bool was_bottom_up = false;
    for (unsigned depth = 0;; ++depth) {
      if (depth + 1 >= kPatternUnset) throw std::logic_error("pattern table deeper than an entry");
      const unsigned now = depth & 1, next = now ^ 1;
      const bool bottom_up = frontier_cells > 2 * (all_cells - seen_cells);
      if (was_bottom_up && !bottom_up) {
        // Bottom-up leaves its frontier bits in place; top-down ORs into that layer next.
        parallel(threads, [this, next](std::uint64_t begin, std::uint64_t end, Tally&) {
          for (std::uint64_t p = begin; p < end; ++p) slot(p).layer[next] = 0;
          std::fill(active_[next].begin() + static_cast<std::ptrdiff_t>(begin / 64),
                    active_[next].begin() + static_cast<std::ptrdiff_t>((end + 63) / 64), 0);
        });
      }
      const auto d = static_cast<std::uint8_t>(depth);
      const Tally found =
          bottom_up
              ? parallel(threads,
                         [this, d, now, next](std::uint64_t begin, std::uint64_t end, Tally& t) {
                           pull(begin, end, d, now, next, t);
                         })
              : parallel(threads,
                         [this, d, now, next](std::uint64_t begin, std::uint64_t end, Tally& t) {
                           push(begin, end, d, now, next, t);
                         });
      was_bottom_up = bottom_up;
      if (found.cells == 0) break;
      seen_cells += found.cells;
      frontier_cells = found.cells;
    }
    if (done_ != count_) throw std::logic_error("pattern table left placements unreached");
    slots_.reset();
    const EntryLayout layout(entry_width(k_), k_);
    const std::size_t at = out.size();
    out.resize(at + table_bytes(count_, layout.width));
    std::uint8_t* table = out.data() + at;
    parallel(threads, [this, layout, table](std::uint64_t begin, std::uint64_t end, Tally&) {
      for (std::uint64_t p = begin; p < end; p += 2) {
        store_pair(table, p, layout.width, entry(p, layout), entry(p + 1, layout));
      }
    });
  }

 private:
  static constexpr std::uint64_t kChunk = 1 << 14;

  // A child state to mark: its placement, its free cells, the blank's cell.
  struct Child {
    std::uint64_t index;
    std::uint32_t free;
    std::uint32_t blank;
  };
  static constexpr unsigned kBatch = 256;

  struct Tally {
    std::uint64_t cells = 0;    // free cells of the states reached for the next depth
    std::uint64_t entries = 0;  // placements whose entry was set
  };

  // Runs `body` over chunks of the placements on `threads` threads and sums their tallies; the
  // calling thread polls the stop control and reports progress between its chunks.
  template <class Body>
  Tally parallel(unsigned threads, const Body& body) {
    std::atomic<std::uint64_t> chunk{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::exception_ptr error;
    Tally total;
    const auto work = [&](bool main) {
      Tally mine;
      try {
        for (;;) {
          if (failed.load(std::memory_order_relaxed)) break;
          if (main) {
            control_.stop.check();
            if (control_.progress) {
              control_.progress(static_cast<double>(done_.load(std::memory_order_relaxed)) /
                                static_cast<double>(count_));
            }
          }
          const std::uint64_t begin = chunk.fetch_add(kChunk);
          if (begin >= count_) break;
          Tally t;
          body(begin, std::min(count_, begin + kChunk), t);
          mine.cells += t.cells;
          mine.entries += t.entries;
          if (t.entries != 0) done_.fetch_add(t.entries, std::memory_order_relaxed);
        }
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!error) error = std::current_exception();
        failed.store(true);
      }
      std::lock_guard<std::mutex> lock(mutex);
      total.cells += mine.cells;
      total.entries += mine.entries;
    };
    std::vector<std::thread> pool;
    try {
      pool.reserve(threads - 1);
      for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, false);
    } catch (...) {
      failed.store(true);
      for (std::thread& t : pool) t.join();
      throw;
    }
    work(true);
    for (std::thread& t : pool) t.join();
    if (error) std::rethrow_exception(error);
    return total;
  }

  struct Placement {
    std::uint8_t cells[8];
    // tile_at[c]: which pattern tile stands on cell c (k_ for none); before[i]: the cells of
    // the tiles before tile i, whose ranks tile i's rank is counted against.
    std::uint8_t tile_at[16];
    std::uint32_t before[8];
    std::uint32_t occupied, free;

    explicit Placement(std::uint64_t p) {
      decode<K>(static_cast<std::uint32_t>(p), cells);
      occupied = 0;
      for (unsigned c = 0; c < 16; ++c) tile_at[c] = static_cast<std::uint8_t>(k_);
      for (unsigned i = 0; i < k_; ++i) {
        before[i] = occupied;
        occupied |= 1u << cells[i];
        tile_at[cells[i]] = static_cast<std::uint8_t>(i);
      }
      free = ~occupied & kAllCells;
    }
  };

  // Top-down: every state of depth `d` marks the children not reached yet as depth d + 1.
  void push(std::uint64_t begin, std::uint64_t end, std::uint8_t d, unsigned now, unsigned next,
            Tally& tally) {
    // Children are gathered, their slots prefetched, and marked in batches of at least
    // kBatch - 32: the slots are spread over up to 1.5 GB, and fetching them one at a time (or
    // a few states' worth at a time) would wait on each.
    Child batch[kBatch];
    unsigned n = 0;
    const auto flush = [&] {
      for (unsigned c = 0; c < n; ++c)
        mark(batch[c].index, batch[c].blank, batch[c].free, d, next, tally);
      n = 0;
    };
    for (std::uint64_t word = begin / 64; word < (end + 63) / 64; ++word) {
      std::uint64_t bits = active_[now][word];
      if (bits == 0) continue;
      active_[now][word] = 0;
      for (; bits != 0; bits &= bits - 1) {
        const std::uint64_t p = word * 64 + static_cast<unsigned>(__builtin_ctzll(bits));
        Mask& layer = slot(p).layer[now];
        const Mask m = layer;
        layer = 0;
        const Placement at(p);
        std::uint32_t pending = expand<Mask>(m, at.free);
        while (pending != 0) {
          const std::uint32_t blank_region =
              region_of(static_cast<unsigned>(__builtin_ctz(pending)), at.free);
          pending &= ~blank_region;
          if (n > kBatch - 4 * 8) flush();
          // Children are made direction by direction (tiles next to the region that slide into
          // it that way), so each loop knows how the move changes the index.
          const auto add = [&](unsigned from, unsigned to, std::int64_t offset) {
            const std::uint64_t child = p + offset;
            __builtin_prefetch(&slot(child));
            __builtin_prefetch(&dist_[child]);
            __builtin_prefetch(&least_[child]);
            batch[n++] = {child, at.free ^ (1u << to) ^ (1u << from), from};
          };
          // Sideways: only the tile's own rank moves, by one.
          for (std::uint32_t m = ((blank_region >> 1) & ~kColumn3) & at.occupied; m; m &= m - 1) {
            const unsigned from = static_cast<unsigned>(__builtin_ctz(m));
            add(from, from + 1, weight_[at.tile_at[from]]);
          }
          for (std::uint32_t m = ((blank_region << 1) & ~kColumn0) & at.occupied & kAllCells; m;
               m &= m - 1) {
            const unsigned from = static_cast<unsigned>(__builtin_ctz(m));
            add(from, from - 1, -weight_[at.tile_at[from]]);
          }
          for (std::uint32_t m = (blank_region >> 4) & at.occupied; m; m &= m - 1) {
            const unsigned from = static_cast<unsigned>(__builtin_ctz(m));
            add(from, from + 4, vertical_offset(at.tile_at[from], from, at));
          }
          for (std::uint32_t m = (blank_region << 4) & at.occupied & kAllCells; m; m &= m - 1) {
            const unsigned from = static_cast<unsigned>(__builtin_ctz(m));
            add(from, from - 4, -vertical_offset(at.tile_at[from], from - 4, at));
          }
        }
      }
    }
    flush();
  }

  // Marks the child state with the blank on `blank` (free cells `free`) as reached at depth
  // d + 1; the first state of a placement reached sets its entry, and every state reached at
  // that depth adds its region to the placement's least-cost cells.
  void mark(std::uint64_t child, unsigned blank, std::uint32_t free, std::uint8_t d, unsigned next,
            Tally& tally) {
    Slot& at = slot(child);
    const auto depth = static_cast<std::uint8_t>(d + 1);
    // Regions are marked whole, so the blank's cell tells whether this one was reached; the
    // region itself is only worked out for new states.
    const Mask probe = compress<Mask>(1u << blank, free);
    if (!shared_) {
      if ((at.seen & probe) != 0) return;
      const Mask bits = compress<Mask>(region_of(blank, free), free);
      at.seen = static_cast<Mask>(at.seen | bits);
      at.layer[next] = static_cast<Mask>(at.layer[next] | bits);
      active_[next][child / 64] |= std::uint64_t{1} << (child % 64);
      tally.cells += popcount16(bits);
      if (dist_[child] == kPatternUnset) {
        dist_[child] = depth;
        ++tally.entries;
      }
      if (dist_[child] == depth) least_[child] = static_cast<Mask>(least_[child] | bits);
      return;
    }
    std::atomic_ref<Mask> seen(at.seen);
    if ((seen.load(std::memory_order_relaxed) & probe) != 0) return;
    const Mask bits = compress<Mask>(region_of(blank, free), free);
    const Mask before = seen.fetch_or(bits, std::memory_order_relaxed);
    if ((before & probe) != 0) return;
    std::atomic_ref<Mask>(at.layer[next]).fetch_or(bits, std::memory_order_relaxed);
    std::atomic_ref<std::uint64_t>(active_[next][child / 64])
        .fetch_or(std::uint64_t{1} << (child % 64), std::memory_order_relaxed);
    tally.cells += popcount16(bits);
    std::atomic_ref<std::uint8_t> entry(dist_[child]);
    if (entry.load(std::memory_order_relaxed) == kPatternUnset &&
        entry.exchange(depth, std::memory_order_relaxed) == kPatternUnset) {
      ++tally.entries;
    }
    // Every thread marking this placement in this pass writes the same depth.
    if (entry.load(std::memory_order_relaxed) == depth) {
      std::atomic_ref<Mask>(least_[child]).fetch_or(bits, std::memory_order_relaxed);
    }
  }

  // Bottom-up: every state not reached yet whose neighbour is in the frontier (depth d)
  // becomes depth d + 1. Writes only the placements of this chunk.
  void pull(std::uint64_t begin, std::uint64_t end, std::uint8_t d, unsigned now, unsigned next,
            Tally& tally) {
    constexpr Mask kFull = static_cast<Mask>(~Mask{0});
    // The frontier's layer stays for the parents' checks of other chunks; its flags go.
    std::fill(active_[now].begin() + static_cast<std::ptrdiff_t>(begin / 64),
              active_[now].begin() + static_cast<std::ptrdiff_t>((end + 63) / 64), 0);
    for (std::uint64_t p = begin; p < end; ++p) {
      Slot& at_p = slot(p);
      if (at_p.seen == kFull) {
        at_p.layer[next] = 0;
        continue;
      }
      const Placement at(p);
      std::uint32_t pending = at.free & ~expand<Mask>(at_p.seen, at.free);
      std::uint32_t found = 0;
      while (pending != 0) {
        const std::uint32_t blank_region =
            region_of(static_cast<unsigned>(__builtin_ctz(pending)), at.free);
        pending &= ~blank_region;
        if (has_parent(p, at, blank_region, now)) found |= blank_region;
      }
      const Mask bits = compress<Mask>(found, at.free);
      std::atomic_ref<Mask>(at_p.layer[next]).store(bits, std::memory_order_relaxed);
      if (bits == 0) continue;
      active_[next][p / 64] |= std::uint64_t{1} << (p % 64);
      std::atomic_ref<Mask>(at_p.seen).store(static_cast<Mask>(at_p.seen | bits),
                                             std::memory_order_relaxed);
      tally.cells += popcount16(bits);
      if (dist_[p] == kPatternUnset) {
        dist_[p] = static_cast<std::uint8_t>(d + 1);
        ++tally.entries;
      }
      if (dist_[p] == d + 1) least_[p] = static_cast<Mask>(least_[p] | bits);
    }
  }

  // Whether a move of a tile into `blank_region` comes from a state of the frontier: the
  // moves are their own inverses, so the parents are the children.
  bool has_parent(std::uint64_t p, const Placement& at, std::uint32_t blank_region, unsigned now) {
    for (std::uint32_t movers = around(blank_region) & at.occupied; movers != 0;
         movers &= movers - 1) {
      const unsigned from = static_cast<unsigned>(__builtin_ctz(movers));
      const unsigned i = at.tile_at[from];
      for (std::uint32_t targets = around(1u << from) & blank_region; targets != 0;
           targets &= targets - 1) {
        const unsigned to = static_cast<unsigned>(__builtin_ctz(targets));
        const std::uint64_t parent = p + child_offset(i, from, to, at);
        const Mask probe = compress<Mask>(1u << from, at.free ^ (1u << to) ^ (1u << from));
        const Mask frontier =
            std::atomic_ref<Mask>(slot(parent).layer[now]).load(std::memory_order_relaxed);
        if (frontier & probe) return true;
      }
    }
    return false;
  }

  // The change of the index when tile i moves down from `low` to low + 4; the move up from
  // low + 4 to low is its negative. Its rank grows by the 4 cells passed less the earlier
  // tiles among the three between; a later tile there has its rank grow by one.
  std::int64_t vertical_offset(unsigned i, unsigned low, const Placement& at) const {
    std::int64_t steps = 4 * weight_[i];
    for (unsigned c = low + 1; c < low + 4; ++c) {
      const unsigned j = at.tile_at[c];
      if (j < i) {
        steps -= weight_[i];
      } else if (j < k_) {
        steps += weight_[j];
      }
    }
    return steps;
  }

  // The change of the placement index when tile i moves from `from` to `to` (next to it): its
  // own rank moves by the cells passed, less the earlier tiles among them; a later tile's rank
  // moves by one when its cell lies strictly between the two (only on a vertical move).
  std::int64_t child_offset(unsigned i, unsigned from, unsigned to, const Placement& at) const {
    const std::uint32_t earlier = at.before[i];
    std::int64_t offset = (static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from) -
                           (static_cast<std::int64_t>(popcount16(earlier & ((1u << to) - 1))) -
                            static_cast<std::int64_t>(popcount16(earlier & ((1u << from) - 1))))) *
                          weight_[i];
    if (to == from + 4 || from == to + 4) {
      const unsigned low = from < to ? from : to;
      const std::int64_t sign = to > from ? 1 : -1;
      for (unsigned c = low + 1; c < low + 4; ++c) {
        const unsigned j = at.tile_at[c];
        if (j < k_ && j > i) offset += sign * weight_[j];
      }
    }
    return offset;
  }

  // A placement's entry: its cost over the Manhattan distance of its tiles, and its least-cost
  // regions as bits of the free cells in order.
  std::uint32_t entry(std::uint64_t p, EntryLayout layout) const {
    std::uint8_t cells[8];
    decode<K>(static_cast<std::uint32_t>(p), cells);
    unsigned md = 0;
    std::uint32_t occupied = 0;
    for (unsigned i = 0; i < k_; ++i) {
      md += md_[i][cells[i]];
      occupied |= 1u << cells[i];
    }
    const unsigned cost = dist_[p];
    if (cost < md || ((cost - md) & 1) != 0 || ((cost - md) / 2) >> layout.kbits != 0) {
      throw std::logic_error("pattern table entry out of its layout");
    }
    std::uint32_t least = least_[p];
    if constexpr (!kRanked) least = ranked(least, ~occupied & kAllCells);
    return least << layout.kbits | (cost - md) / 2;
  }

  // Per placement: the free cells of states reached so far (with cell masks also the tiles'
  // cells), and of the states of the current and the next depth (layer[depth & 1] current).
  struct Slot {
    Mask seen;
    Mask layer[2];
  };
  Slot& slot(std::uint64_t p) { return (*slots_)[p]; }
  // The free cells reachable from `cell` (free) through `free`.
  std::uint32_t region_of(unsigned cell, std::uint32_t free) const {
    return regions_[free << 4 | cell];
  }

  std::uint64_t count_;
  const BuildControl& control_;
  std::uint8_t goal_[8] = {};
  std::int64_t weight_[8] = {};
  std::uint8_t md_[8][16] = {};         // md_[i][c]: tile i's Manhattan distance from cell c
  std::vector<std::uint16_t> regions_;  // [free << 4 | cell]: region_of(cell, free)
  // Per layer, a bit a placement: whether its layer has states (top-down visits only those).
  std::vector<std::uint64_t> active_[2];
  std::vector<std::uint8_t> dist_;
  std::unique_ptr<BigArray<Slot>> slots_;  // dropped once the search is done
  // Per placement: the regions reached at its least cost (the Mask's encoding).
  BigArray<Mask> least_;
  std::atomic<std::uint64_t> done_{0};
  bool shared_ = false;  // several threads: top-down marks atomically
};

}  // namespace

void append_pattern_table(std::span<const std::uint8_t> tiles, const BuildControl& control,
                          std::vector<std::uint8_t>& out) {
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
      return Builder<1, std::uint16_t>(tiles, control).run(out);
    case 2:
      return Builder<2, std::uint16_t>(tiles, control).run(out);
    case 3:
      return Builder<3, std::uint16_t>(tiles, control).run(out);
    case 4:
      return Builder<4, std::uint16_t>(tiles, control).run(out);
    case 5:
      return Builder<5, std::uint16_t>(tiles, control).run(out);
    case 6:
      return Builder<6, std::uint16_t>(tiles, control).run(out);
    case 7:
      return Builder<7, std::uint16_t>(tiles, control).run(out);
    default:
      return Builder<8, std::uint8_t>(tiles, control).run(out);
  }
}

std::vector<std::uint8_t> build_pattern_table(std::span<const std::uint8_t> tiles,
                                              const BuildControl& control) {
  std::vector<std::uint8_t> table;
  append_pattern_table(tiles, control, table);
  return table;
}

PatternSet build_pattern_set(Heuristic kind, const BuildControl& control) {
  const auto partition = pattern_partition(kind);
  const std::uint64_t total = pattern_set_entries(kind);
  // Reserved up front (address space only until written), in huge pages for the lookups.
  std::vector<std::uint8_t> storage;
  common::reserve_huge(storage, total);
  std::uint64_t done = 0;
  for (const auto& tiles : partition) {
    BuildControl part = control;
    const std::uint64_t n = pattern_table_bytes(static_cast<unsigned>(tiles.size()));
    if (control.progress) {
      part.progress = [&control, done, n, total](double share) {
        control.progress((static_cast<double>(done) + share * static_cast<double>(n)) /
                         static_cast<double>(total));
      };
    }
    append_pattern_table(tiles, part, storage);
    done += n;
  }
  return make_pattern_set(kind, std::move(storage));
}

}  // namespace korvane::solver::small
