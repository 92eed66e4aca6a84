// Pattern tables of the large-side search: placement ranks, the builder, the 5x5 sets.
#include "src/solver/large/pattern_db.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "src/common/system.h"
#include "src/solver/options.h"

namespace korvane::solver::large {

// Multiplies cells * (cells-1) * ... over k factors: 25 cells and 5 tiles give 25*24*23*22*21 =
// 6,375,600. k = 0 gives 1, and k > cells gives 0 because one factor is zero.
std::uint64_t placement_count(unsigned cells, unsigned k) {
  std::uint64_t n = 1;
  for (unsigned i = 0; i < k; ++i) n *= cells - i;
  return n;
}

// Inverse of placement_rank; needs k <= cells and a rank below placement_count. With 4 cells and k
// = 2, rank 8 splits into 8 % 3 = 2 for the second tile and 8 / 3 = 2 for the first. The first
// tile takes cell 2, and the second takes free cell number 2 of {0, 1, 3}, which is cell 3.
void placement_unrank(std::uint64_t rank, unsigned k, unsigned cells, std::uint8_t* p) {
  unsigned digit[kMaxPatternTiles];
  // The last tile's digit is the least significant, so digits come off from the end, while the
  // cells below must be assigned from the front because each digit counts only cells that earlier
  // tiles left free.
  for (unsigned i = k; i-- > 0;) {
    const unsigned base = cells - i;
    digit[i] = static_cast<unsigned>(rank % base);
    rank /= base;
  }
  std::uint64_t used = 0;
  for (unsigned i = 0; i < k; ++i) {
    // The digit-th free cell.
    unsigned cell = 0, seen = 0;
    for (;; ++cell) {
      if (used & (std::uint64_t{1} << cell)) continue;
      if (seen == digit[i]) break;
      ++seen;
    }
    p[i] = static_cast<std::uint8_t>(cell);
    used |= std::uint64_t{1} << cell;
  }
}

namespace {

// Cells of a side as bits, for spreading a region of free cells one step at a time.
struct CellMasks {
  unsigned side = 0;
  std::uint64_t all = 0, not_left = 0, not_right = 0;
  std::uint64_t neighbors[kMaxCells] = {};

  explicit CellMasks(const Geometry& geo) : side(geo.side) {
    for (unsigned c = 0; c < geo.cells; ++c) {
      const std::uint64_t bit = std::uint64_t{1} << c;
      all |= bit;
      if (geo.col[c] > 0) not_left |= bit;
      if (geo.col[c] + 1u < geo.side) not_right |= bit;
      for (unsigned d = 0; d < 4; ++d) {
        if (geo.neighbor[c][d] != kNoCell) neighbors[c] |= std::uint64_t{1} << geo.neighbor[c][d];
      }
    }
  }
  // The cells of `free` connected to `seed` (a subset of it).
  std::uint64_t flood(std::uint64_t seed, std::uint64_t free) const {
    // Grows the region by one step in four directions until nothing changes. The column masks keep
    // a sideways shift from wrapping into the next row (on side 5, cell 4 would become cell 5);
    // vertical shifts that leave the board are cut off by `free`.
    std::uint64_t region = seed;
    for (;;) {
      const std::uint64_t grown =
          (region | ((region & not_right) << 1) | ((region & not_left) >> 1) | (region << side) |
           (region >> side)) &
          free;
      if (grown == region) return region;
      region = grown;
    }
  }
};

// Marks a placement without a distance yet. The search refuses to reach depth 255, so a real
// distance is at most 254 and can't be mistaken for it.
constexpr std::uint8_t kUnset = 0xFF;
// Placements a worker claims at a time, and so also the spacing of its stop checks.
constexpr std::uint64_t kChunk = 1 << 16;

using Progress = std::function<void(double)>;

template <class Mask>
std::vector<std::uint8_t> build_with(std::size_t side, std::span<const std::uint8_t> tiles,
                                     const BuildControl& control, const Progress& progress);

std::vector<std::uint8_t> build_table(std::size_t side, std::span<const std::uint8_t> tiles,
                                      const BuildControl& control, const Progress& progress) {
  // One bit per blank cell: 32-bit words when they hold every cell, half the memory.
  if (side * side <= 32) return build_with<std::uint32_t>(side, tiles, control, progress);
  return build_with<std::uint64_t>(side, tiles, control, progress);
}

// Breadth-first search outward from the goal, one layer per move of a pattern tile; moves can be
// undone, so distances from the goal are also distances to it. A state is a placement plus a blank
// cell. Blank moves among free cells cost nothing, so each layer handles whole connected regions
// at once.
template <class Mask>
std::vector<std::uint8_t> build_with(std::size_t side, std::span<const std::uint8_t> tiles,
                                     const BuildControl& control, const Progress& progress) {
  if (side < 2 || side > kLargestSide) {
    throw std::invalid_argument("pattern tables need a side of 2 to 8");
  }
  const Geometry& geo = geometry(side);
  const unsigned cells = geo.cells;
  const unsigned k = static_cast<unsigned>(tiles.size());
  if (k < 1 || k > kMaxPatternTiles || k + 1 > cells) {
    throw std::invalid_argument("a pattern holds 1 to 6 tiles and leaves a cell free");
  }
  std::uint64_t seen_tiles = 0;
  for (std::uint8_t t : tiles) {
    // The range test comes before the shift, which keeps the shift count below 64. Tile 0 is
    // refused because it stands for the blank.
    if (t == 0 || t >= cells || (seen_tiles & (std::uint64_t{1} << t))) {
      throw std::invalid_argument("pattern tiles must be distinct tiles of the board");
    }
    seen_tiles |= std::uint64_t{1} << t;
  }

  const std::uint64_t entries = placement_count(cells, k);
  std::vector<std::uint8_t> dist(entries, kUnset);
  // Per placement, one bit per blank cell: states reached so far, this layer's and the next's.
  std::vector<Mask> visited(entries, 0), current(entries, 0), next(entries, 0);
  const CellMasks masks(geo);

  std::uint8_t goal[kMaxPatternTiles];
  for (unsigned i = 0; i < k; ++i) goal[i] = geo.goal[tiles[i]];
  // One seed bit is enough: the flood at depth 0 spreads it to every free cell the blank can reach
  // with the pattern tiles at their goals.
  current[placement_rank(goal, k, cells)] = static_cast<Mask>(Mask{1} << geo.goal[0]);

  const unsigned threads = control.thread_count();

  std::atomic<std::uint64_t> filled{0};
  std::atomic<bool> abort{false}, any_next{false};
  // The first Stopped caught by any worker, kept under the lock so that the calling thread can
  // rethrow it after joining; an exception leaving a std::thread's function would end the program.
  std::exception_ptr stopped;
  std::mutex stopped_lock;

  for (unsigned depth = 0;; ++depth) {
    if (depth >= kUnset) throw std::logic_error("pattern table distance overflow");
    std::atomic<std::uint64_t> next_chunk{0};
    any_next.store(false);
    auto work = [&] {
      std::uint8_t p[kMaxPatternTiles], q[kMaxPatternTiles];
      for (;;) {
        if (abort.load(std::memory_order_relaxed)) return;
        try {
          control.stop.check();
        } catch (const Stopped&) {
          const std::lock_guard<std::mutex> hold(stopped_lock);
          if (!stopped) stopped = std::current_exception();
          abort.store(true);
          return;
        }
        // Each rank goes to one worker per layer, so current[r] and dist[r] are touched without
        // atomics. visited and next are also accessed through other workers' neighbor placements,
        // hence atomic_ref there.
        const std::uint64_t begin = next_chunk.fetch_add(kChunk);
        if (begin >= entries) return;
        const std::uint64_t end = std::min(entries, begin + kChunk);
        std::uint64_t newly = 0;
        bool pushed = false;
        for (std::uint64_t r = begin; r < end; ++r) {
          std::uint64_t front = current[r];
          if (front == 0) continue;
          // Clearing every consumed entry leaves `current` all zero at the end of the layer, which
          // the swap below relies on to get an empty `next`.
          current[r] = 0;
          std::atomic_ref<Mask> seen(visited[r]);
          std::uint64_t vis = seen.load(std::memory_order_relaxed);
          // Drops blank cells already reached in an earlier layer, including states queued before
          // their visited bit was set. This filter keeps the distances independent of thread
          // timing.
          front &= ~vis;
          if (front == 0) continue;
          placement_unrank(r, k, cells, p);
          std::uint64_t occupied = 0;
          for (unsigned i = 0; i < k; ++i) occupied |= std::uint64_t{1} << p[i];
          const std::uint64_t free = masks.all & ~occupied;
          // Layers run in rising depth, so the first blank region to reach a placement gives its
          // minimum. Later regions of the same placement are still expanded but leave the distance
          // alone.
          if (dist[r] == kUnset) {
            dist[r] = static_cast<std::uint8_t>(depth);
            ++newly;
          }
          while (front != 0) {
            // front & (~front + 1) isolates the lowest set bit (0b0110 gives 0b0010). Removing the
            // flooded region from `front` then means that two front cells in one region are
            // expanded only once.
            const std::uint64_t region = masks.flood(front & (~front + 1), free);
            vis |= region;
            front &= ~region;
            // A pattern tile next to the blank's region moves into it: one move, and the
            // blank ends where the tile was.
            for (unsigned i = 0; i < k; ++i) {
              std::uint64_t targets = masks.neighbors[p[i]] & region;
              if (targets == 0) continue;
              const Mask blank_bit = static_cast<Mask>(Mask{1} << p[i]);
              // Starts afresh for each tile, since the loop below overwrites q[i] and only one
              // tile may differ from p.
              for (unsigned j = 0; j < k; ++j) q[j] = p[j];
              while (targets != 0) {
                q[i] = static_cast<std::uint8_t>(std::countr_zero(targets));
                targets &= targets - 1;
                const std::uint64_t r2 = placement_rank(q, k, cells);
                // Only an early filter: a stale relaxed read may queue a state needlessly, and the
                // check against `visited` in the next layer discards it.
                if (std::atomic_ref<Mask>(visited[r2]).load(std::memory_order_relaxed) &
                    blank_bit) {
                  continue;
                }
                // Several workers can reach the same placement with different blank cells, so the
                // bits are merged atomically.
                std::atomic_ref<Mask>(next[r2]).fetch_or(blank_bit, std::memory_order_relaxed);
                pushed = true;
              }
            }
          }
          seen.store(static_cast<Mask>(vis), std::memory_order_relaxed);
        }
        filled.fetch_add(newly, std::memory_order_relaxed);
        if (pushed) any_next.store(true, std::memory_order_relaxed);
      }
    };
    std::vector<std::thread> pool;
    try {
      for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads than asked for: the ones running share the work.
    }
    // The calling thread works too, so a layer completes even if no extra thread could be started.
    work();
    // Joining makes this layer's relaxed writes visible before the next layer starts, and must
    // come before the rethrow because the workers refer to locals of this function.
    for (std::thread& t : pool) t.join();
    if (abort.load()) std::rethrow_exception(stopped);
    if (progress) progress(double(filled.load()) / double(entries));
    if (!any_next.load()) break;
    current.swap(next);
  }
  // Placements that no layer reached keep kUnset, as half of them do on a 2x2 board with all three
  // tiles in the pattern.
  return dist;
}

// The 5x5 goal and its patterns: compact blocks, none the transposition of another, so the
// transposed lookup sees a different split of the tiles. The small set (5-5-5-5-4, 25.8 MB) is
// built in seconds at first use; the large one (6-6-6-6, 510 MB) takes minutes and is built by
// prepare only.
//    1  2  3  4  5      A A A B B      A A A B B
//    6  7  8  9 10      A A B B B      A A A B B
//   11 12 13 14 15      C C D D D      C C D B B
//   16 17 18 19 20      C C E D D      C C D D D
//   21 22 23 24  .      C E E E .      C C D D .
const std::vector<std::vector<std::uint8_t>> kSmall5 = {{1, 2, 3, 6, 7},
                                                        {4, 5, 8, 9, 10},
                                                        {11, 12, 16, 17, 21},
                                                        {13, 14, 15, 19, 20},
                                                        {18, 22, 23, 24}};
// Each tile 1 to 24 appears exactly once, as adding the tables up requires. The order inside a
// pattern fixes the rank digits and the order of patterns fixes the offsets, so a stored payload
// is only readable with the same lists.
const std::vector<std::vector<std::uint8_t>> kLarge5 = {
    {1, 2, 3, 6, 7, 8}, {4, 5, 9, 10, 14, 15}, {11, 12, 16, 17, 21, 22}, {13, 18, 19, 20, 23, 24}};

// Building the large set holds its 510 MB and, per table, 127.5 M bytes of distances and three
// 32-bit words per placement.
constexpr std::uint64_t kLargeBuildBytes = 2400ull << 20;

std::string set_name(std::size_t side) {
  return std::to_string(side) + "x" + std::to_string(side);
}

std::string split_name(std::size_t side, SetSize size) {
  std::string split;
  for (const auto& p : pattern_partition(side, size)) split += std::to_string(p.size());
  return split;
}

// Fills in the patterns and the reverse map from tile to pattern; storage and offsets are left for
// the caller.
std::shared_ptr<PatternSet> empty_set(std::size_t side, SetSize size) {
  auto set = std::make_shared<PatternSet>();
  set->side = side;
  set->size = size;
  set->tiles = pattern_partition(side, size);
  for (std::size_t p = 0; p < set->tiles.size(); ++p) {
    for (std::uint8_t t : set->tiles[p]) set->pattern_of[t] = static_cast<std::uint8_t>(p);
  }
  return set;
}

// Requires the tables to lie in storage in pattern order without gaps. The small set starts at 0,
// 6,375,600, 12,751,200, 19,126,800 and 25,502,400.
void set_offsets(PatternSet& set) {
  const unsigned cells = static_cast<unsigned>(set.side * set.side);
  std::uint64_t at = 0;
  set.offset.clear();
  for (const auto& tiles : set.tiles) {
    set.offset.push_back(at);
    at += placement_count(cells, static_cast<unsigned>(tiles.size()));
  }
}

tables::SetSpec make_spec(std::size_t side, SetSize size) {
  tables::SetSpec spec;
  spec.side = side;
  spec.heuristic = "pdb_" + set_name(side);
  spec.split = split_name(side, size);
  spec.entries = pattern_set_entries(side, size);
  if (size == SetSize::large) {
    spec.first_use = tables::FirstUse::never;
    spec.build_bytes = kLargeBuildBytes;
    spec.build_what = "the large " + set_name(side) + " pattern tables";
    spec.build_size = "2.4 GB";
  } else {
    spec.first_use = tables::FirstUse::build_and_write;
  }
  // Both lambdas capture by value because they outlive this call. A loaded payload holds only the
  // entries, so patterns and offsets are derived again from side and size.
  spec.from_payload = [side, size](std::vector<std::uint8_t> payload) {
    std::shared_ptr<PatternSet> set = empty_set(side, size);
    set->storage = std::move(payload);
    set_offsets(*set);
    return std::shared_ptr<const tables::TableSet>(std::move(set));
  };
  spec.build = [side, size](const BuildControl& control) {
    return std::shared_ptr<const tables::TableSet>(build_pattern_set(side, size, control));
  };
  return spec;
}

}  // namespace

std::vector<std::uint8_t> build_pattern_table(std::size_t side, std::span<const std::uint8_t> tiles,
                                              const BuildControl& control) {
  return build_table(side, tiles, control, nullptr);
}

std::vector<std::vector<std::uint8_t>> pattern_partition(std::size_t side, SetSize size) {
  if (side == 5) return size == SetSize::large ? kLarge5 : kSmall5;
  return {};
}

bool has_pattern_set(std::size_t side) {
  return !pattern_partition(side, SetSize::small).empty();
}

std::uint64_t pattern_set_entries(std::size_t side, SetSize size) {
  std::uint64_t sum = 0;
  if (side > kLargestSide) return 0;
  for (const auto& p : pattern_partition(side, size)) {
    sum += placement_count(static_cast<unsigned>(side * side), static_cast<unsigned>(p.size()));
  }
  return sum;
}

// Builds the tables one by one and appends each to the storage, so only one table's search memory
// is held at a time. A side without a set yields an empty set; the loop, and with it the division
// by a zero total, is never entered.
std::shared_ptr<const PatternSet> build_pattern_set(std::size_t side, SetSize size,
                                                    const BuildControl& control) {
  std::shared_ptr<PatternSet> set = empty_set(side, size);
  const double total = double(pattern_set_entries(side, size));
  common::reserve_huge(set->storage, static_cast<std::size_t>(total));
  double done = 0;
  const unsigned cells = static_cast<unsigned>(side * side);
  for (const auto& tiles : set->tiles) {
    const double part = double(placement_count(cells, static_cast<unsigned>(tiles.size()))) / total;
    // Maps one table's progress onto the whole set: halfway through the third small table, 0.494 +
    // 0.247 * 0.5 gives about 0.618.
    const std::vector<std::uint8_t> table = build_table(side, tiles, control, [&](double f) {
      if (control.progress) control.progress(done + part * f);
    });
    set->storage.insert(set->storage.end(), table.begin(), table.end());
    done += part;
  }
  set_offsets(*set);
  return set;
}

const tables::SetSpec& table_spec(std::size_t side, SetSize size) {
  if (side != 5) throw std::invalid_argument("only 5x5 has pattern-table sets");
  // Created once on the first call, so the returned reference stays valid afterwards. The order
  // matters: the index below is 0 for small and 1 for large.
  static const tables::SetSpec specs[] = {make_spec(5, SetSize::small),
                                          make_spec(5, SetSize::large)};
  return specs[size == SetSize::large];
}

}  // namespace korvane::solver::large
