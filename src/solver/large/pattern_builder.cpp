// The large search's pattern tables' builder: breadth-first by depth over placements and blank
// regions.
#include "src/solver/large/pattern_builder.h"

#include <atomic>
#include <bit>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "src/common/system.h"
#include "src/solver/large/placement.h"

namespace korvane::solver::large {
namespace {

// Cells of a board as bits, for spreading a region of free cells one step at a time.
struct CellMasks {
  unsigned cols = 0;
  // not_left holds the cells with a column to their left and not_right those with one to their
  // right, so a shift by one bit can be kept within its row.
  std::uint64_t all = 0, not_left = 0, not_right = 0;
  std::uint64_t neighbors[kMaxCells] = {};

  explicit CellMasks(const Geometry& geo) : cols(geo.cols) {
    for (unsigned c = 0; c < geo.cells; ++c) {
      const std::uint64_t bit = std::uint64_t{1} << c;
      all |= bit;
      if (geo.col[c] > 0) not_left |= bit;
      if (geo.col[c] + 1u < geo.cols) not_right |= bit;
      for (unsigned d = 0; d < 4; ++d) {
        if (geo.neighbor[c][d] != kNoCell) neighbors[c] |= std::uint64_t{1} << geo.neighbor[c][d];
      }
    }
  }
  // The cells of `free` connected to `seed` (a subset of it).
  std::uint64_t flood(std::uint64_t seed, std::uint64_t free) const {
    std::uint64_t region = seed;
    for (;;) {
      // Without the masks a step right from cell 2 of a 3-column board would land on cell 3, the
      // start of the next row. Anding with the free cells stops the spread at pattern tiles.
      const std::uint64_t grown =
          (region | ((region & not_right) << 1) | ((region & not_left) >> 1) | (region << cols) |
           (region >> cols)) &
          free;
      if (grown == region) return region;
      region = grown;
    }
  }
};

// Marks a placement not reached yet, so a real distance is at most 254.
constexpr std::uint8_t kUnset = 0xFF;
constexpr std::uint64_t kChunk = 1 << 16;

using Progress = std::function<void(double)>;

template <class Mask>
std::vector<std::uint8_t> build_with(common::Shape shape, std::span<const std::uint8_t> tiles,
                                     const BuildControl& control, const Progress& progress);

std::vector<std::uint8_t> build_table(common::Shape shape, std::span<const std::uint8_t> tiles,
                                      const BuildControl& control, const Progress& progress) {
  // One bit per blank cell: 32-bit words when they hold every cell, half the memory.
  if (shape.cells() <= 32) return build_with<std::uint32_t>(shape, tiles, control, progress);
  return build_with<std::uint64_t>(shape, tiles, control, progress);
}

// Distances count moves of pattern tiles alone: the blank crosses its connected free region at no
// cost, other tiles counting as free cells. Each pass of the depth loop expands `current` into
// `next`, and the returned bytes are indexed by placement_rank. A placement that cannot be reached
// keeps kUnset, such as two pattern tiles in swapped order on a single row.
template <class Mask>
std::vector<std::uint8_t> build_with(common::Shape shape, std::span<const std::uint8_t> tiles,
                                     const BuildControl& control, const Progress& progress) {
  if (shape.rows < 1 || shape.cols < 1 || shape.cells() < 2 || shape.cells() > kMaxCells) {
    throw std::invalid_argument("pattern tables need a board of 2 to 64 cells");
  }
  const Geometry geo = make_geometry<CompactLayout>(shape);
  const unsigned cells = geo.cells;
  const unsigned k = static_cast<unsigned>(tiles.size());
  if (k < 1 || k > kMaxPatternTiles || k + 1 > cells) {
    throw std::invalid_argument("a pattern holds 1 to 6 tiles and leaves a cell free");
  }
  std::uint64_t seen_tiles = 0;
  for (std::uint8_t t : tiles) {
    // The range test comes first, so the shift stays below 64 bits.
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
  // The search starts from the goal, with the blank on its own goal cell, and works outwards.
  current[placement_rank(goal, k, cells)] = static_cast<Mask>(Mask{1} << geo.goal[0]);

  const unsigned threads = control.thread_count();

  std::atomic<std::uint64_t> filled{0};
  std::atomic<bool> abort{false}, any_next{false};
  std::exception_ptr stopped;
  std::mutex stopped_lock;

  for (unsigned depth = 0;; ++depth) {
    if (depth >= kUnset) throw std::logic_error("pattern table distance overflow");
    std::atomic<std::uint64_t> next_chunk{0};
    any_next.store(false);
    // Run by each thread. A rank belongs to one chunk, so one thread alone writes its `dist`,
    // `current` and `visited` in a layer; `next` may be written by several.
    auto work = [&] {
      std::uint8_t p[kMaxPatternTiles], q[kMaxPatternTiles];
      for (;;) {
        if (abort.load(std::memory_order_relaxed)) return;
        // An exception leaving a std::thread would end the process, so the first Stopped is kept
        // here and rethrown after the join.
        try {
          control.stop.check();
        } catch (const Stopped&) {
          const std::lock_guard<std::mutex> hold(stopped_lock);
          if (!stopped) stopped = std::current_exception();
          abort.store(true);
          return;
        }
        const std::uint64_t begin = next_chunk.fetch_add(kChunk);
        if (begin >= entries) return;
        const std::uint64_t end = std::min(entries, begin + kChunk);
        std::uint64_t newly = 0;
        bool pushed = false;
        for (std::uint64_t r = begin; r < end; ++r) {
          std::uint64_t front = current[r];
          if (front == 0) continue;
          // Clearing each entry as it is read leaves `current` all zero, ready to serve as the
          // empty `next` after the swap.
          current[r] = 0;
          std::atomic_ref<Mask> seen(visited[r]);
          std::uint64_t vis = seen.load(std::memory_order_relaxed);
          // A blank cell may have been pushed before its region was marked visited in the same
          // layer; such repeats are dropped here.
          front &= ~vis;
          if (front == 0) continue;
          placement_unrank(r, k, cells, p);
          std::uint64_t occupied = 0;
          for (unsigned i = 0; i < k; ++i) occupied |= std::uint64_t{1} << p[i];
          const std::uint64_t free = masks.all & ~occupied;
          // The first visit gives the minimum over all blank positions; regions of this placement
          // reached at later depths leave it alone.
          if (dist[r] == kUnset) {
            dist[r] = static_cast<std::uint8_t>(depth);
            ++newly;
          }
          while (front != 0) {
            // Takes the lowest set bit as the seed (0b1100 gives 0b0100). Removing the whole
            // region from `front` then keeps its other bits from being flooded again.
            const std::uint64_t region = masks.flood(front & (~front + 1), free);
            vis |= region;
            front &= ~region;
            // A pattern tile next to the blank's region moves into it: one move, and the
            // blank ends where the tile was.
            for (unsigned i = 0; i < k; ++i) {
              std::uint64_t targets = masks.neighbors[p[i]] & region;
              if (targets == 0) continue;
              const Mask blank_bit = static_cast<Mask>(Mask{1} << p[i]);
              for (unsigned j = 0; j < k; ++j) q[j] = p[j];
              while (targets != 0) {
                q[i] = static_cast<std::uint8_t>(std::countr_zero(targets));
                // Must precede the `continue` below, or a visited target would be tried forever.
                targets &= targets - 1;
                const std::uint64_t r2 = placement_rank(q, k, cells);
                // A stale read is harmless: it only pushes a state that the filter on `front`
                // drops in the next layer.
                if (std::atomic_ref<Mask>(visited[r2]).load(std::memory_order_relaxed) &
                    blank_bit) {
                  continue;
                }
                // Threads may add different blank cells to one placement at once, so the bits are
                // merged atomically.
                std::atomic_ref<Mask>(next[r2]).fetch_or(blank_bit, std::memory_order_relaxed);
                pushed = true;
              }
            }
          }
          // A plain store is enough, as no other thread writes this entry during the layer.
          seen.store(static_cast<Mask>(vis), std::memory_order_relaxed);
        }
        filled.fetch_add(newly, std::memory_order_relaxed);
        if (pushed) any_next.store(true, std::memory_order_relaxed);
      }
    };
    std::vector<std::thread> pool;
    try {
      // Starts at 1 because the calling thread works too, even when no other thread could be
      // started.
      for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads than asked for: the ones running share the work.
    }
    work();
    // The join makes the relaxed writes visible to the next layer, and must come before any
    // rethrow since the threads use this function's locals.
    for (std::thread& t : pool) t.join();
    if (abort.load()) std::rethrow_exception(stopped);
    if (progress) progress(double(filled.load()) / double(entries));
    if (!any_next.load()) break;
    current.swap(next);
  }
  return dist;
}

}  // namespace

std::vector<std::uint8_t> build_pattern_table(common::Shape shape,
                                              std::span<const std::uint8_t> tiles,
                                              const BuildControl& control) {
  // With no progress callback passed on, control.progress is not called for a single table.
  return build_table(shape, tiles, control, nullptr);
}

std::shared_ptr<const PatternSet> build_pattern_set(common::Shape shape, SetSize size,
                                                    const BuildControl& control) {
  const std::vector<std::vector<std::uint8_t>> partition = pattern_partition(shape, size);
  const double total = double(pattern_set_entries(shape, size));
  // Reserved up front (address space only until written), in huge pages for the lookups.
  std::vector<std::uint8_t> storage;
  common::reserve_huge(storage, static_cast<std::size_t>(total));
  double done = 0;
  const unsigned cells = static_cast<unsigned>(shape.cells());
  for (const auto& tiles : partition) {
    // Weights each table by its share of the entries: with 0.5 done and a part of 0.25, f = 0.5
    // reports 0.625.
    const double part = double(placement_count(cells, static_cast<unsigned>(tiles.size()))) / total;
    const std::vector<std::uint8_t> table = build_table(shape, tiles, control, [&](double f) {
      if (control.progress) control.progress(done + part * f);
    });
    // Tables lie back to back in partition order, so each begins at the sum of the sizes before
    // it.
    storage.insert(storage.end(), table.begin(), table.end());
    done += part;
  }
  return make_pattern_set(shape, size, std::move(storage));
}

}  // namespace korvane::solver::large
