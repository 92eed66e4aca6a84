/*
 * Builds, stores and hands out pattern tables: for each placement of a few chosen tiles, the
 * fewest moves of those tiles that bring them home, moves of the other tiles being free. A
 * breadth-first search fills one table per pattern, and a set joins the tables of a split of the
 * board into one array with an offset per pattern. Requests go through a store guarded by one
 * mutex, which looks in memory, then in the cache directory, and then builds. The mutex stays held
 * during a build, so a second caller waits and finds the finished set.
 */
#include "src/solver/general_pdb.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "src/common/system.h"
#include "src/solver/options.h"
#include "src/solver/progress_bar.h"
#include "src/solver/table_file.h"
#include "src/solver/table_store.h"

namespace korvane::solver::general {

// Ordered placements of k tiles on distinct cells: cells * (cells - 1) * ..., k factors. For 25
// cells, 5 tiles give 6,375,600 and 6 tiles 127,512,000.
std::uint64_t placement_count(unsigned cells, unsigned k) {
  std::uint64_t n = 1;
  for (unsigned i = 0; i < k; ++i) n *= cells - i;
  return n;
}

// Reads rank as mixed-radix digits, the last tile the least significant, where digit i counts
// among the cells that tiles 0..i-1 leave free. With 4 cells and k = 2, rank 7 gives digits 2 and
// 1: tile 0 goes to cell 2, and tile 1 to the second of the free cells 0, 1, 3, which is cell 1.
// The search needs placement_rank to be the exact inverse.
void placement_unrank(std::uint64_t rank, unsigned k, unsigned cells, std::uint8_t* p) {
  unsigned digit[kMaxPatternTiles];
  for (unsigned i = k; i-- > 0;) {
    const unsigned base = cells - i;
    digit[i] = static_cast<unsigned>(rank % base);
    rank /= base;
  }
  std::uint64_t used = 0;
  for (unsigned i = 0; i < k; ++i) {
    // The digit-th free cell.
    unsigned cell = 0, seen = 0;
    // Ends on the board, since digit[i] < cells - i, the number of cells still free.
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
    // Grows by one step in all four directions until nothing changes. Sideways shifts are masked
    // first, or a cell at the end of a row would leak into the next row; vertical shifts need no
    // mask, as `free` cuts off what leaves the board.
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

// Marks a placement not reached yet, so a real distance is at most 254.
constexpr std::uint8_t kUnset = 0xFF;
// Placements a worker claims at a time; cancellation is also polled once per claim.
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

// Breadth-first search in layers, where a layer is one more move of a pattern tile. A state is a
// placement plus the blank's cell, but the blank roams its connected free region at no cost, so
// whole regions are handled as bit masks. The table keeps the smallest depth over all blank cells
// of a placement. One that cannot be reached stays kUnset: three tiles on a 2x2 board reach 12 of
// 24 placements.
template <class Mask>
std::vector<std::uint8_t> build_with(std::size_t side, std::span<const std::uint8_t> tiles,
                                     const BuildControl& control, const Progress& progress) {
  if (side < 2 || side > kMaxGeneralSide) {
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
    // The range test comes first, so the shift by t stays within 64 bits.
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
  // The search runs backwards from the goal. One bit for the blank's goal cell is enough, as the
  // first layer floods it to the whole region.
  current[placement_rank(goal, k, cells)] = static_cast<Mask>(Mask{1} << geo.goal[0]);

  unsigned threads = control.threads;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());

  std::atomic<std::uint64_t> filled{0};
  std::atomic<bool> abort{false}, any_next{false};
  std::exception_ptr stopped;
  std::mutex stopped_lock;

  for (unsigned depth = 0;; ++depth) {
    // Checked before the layer starts, so that no depth equal to kUnset is stored as a distance.
    if (depth >= kUnset) throw std::logic_error("pattern table distance overflow");
    std::atomic<std::uint64_t> next_chunk{0};
    any_next.store(false);
    // Run by each thread of a layer. Chunks are disjoint, so current[r], dist[r] and writes to
    // visited[r] belong to one thread; visited[r2] and next[r2] may be touched by several at once
    // and go through atomic_ref.
    auto work = [&] {
      std::uint8_t p[kMaxPatternTiles], q[kMaxPatternTiles];
      for (;;) {
        if (abort.load(std::memory_order_relaxed)) return;
        try {
          control.stop.check();
        } catch (const Stopped&) {
          // An exception leaving a std::thread would end the process, so the first one is kept
          // here and rethrown by the calling thread after the join. The others see `abort` before
          // their next chunk.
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
          // Cleared before any `continue`: the array becomes `next` after the swap, and must be
          // all zero by then.
          current[r] = 0;
          std::atomic_ref<Mask> seen(visited[r]);
          std::uint64_t vis = seen.load(std::memory_order_relaxed);
          // Drops blank cells that were reached after this bit was pushed. This is the test the
          // result relies on; the one made before pushing just saves work.
          front &= ~vis;
          if (front == 0) continue;
          placement_unrank(r, k, cells, p);
          std::uint64_t occupied = 0;
          for (unsigned i = 0; i < k; ++i) occupied |= std::uint64_t{1} << p[i];
          const std::uint64_t free = masks.all & ~occupied;
          // Layers come in rising depth, so the first visit gives the minimum. The placement may
          // return later with the blank in another region, and then keeps its distance.
          if (dist[r] == kUnset) {
            dist[r] = static_cast<std::uint8_t>(depth);
            ++newly;
          }
          while (front != 0) {
            // front & (~front + 1) is the lowest set bit. Pattern tiles can cut the free cells
            // into separate regions, so each seed floods its own, and other seeds inside that
            // region are removed with it and not expanded twice.
            const std::uint64_t region = masks.flood(front & (~front + 1), free);
            vis |= region;
            front &= ~region;
            // A pattern tile next to the blank's region moves into it: one move, and the
            // blank ends where the tile was.
            for (unsigned i = 0; i < k; ++i) {
              std::uint64_t targets = masks.neighbors[p[i]] & region;
              if (targets == 0) continue;
              const Mask blank_bit = static_cast<Mask>(Mask{1} << p[i]);
              // Only q[i] differs from p, and it is overwritten for each target.
              for (unsigned j = 0; j < k; ++j) q[j] = p[j];
              while (targets != 0) {
                q[i] = static_cast<std::uint8_t>(std::countr_zero(targets));
                targets &= targets - 1;
                const std::uint64_t r2 = placement_rank(q, k, cells);
                // A stale read is harmless: a bit missed here is pushed again and filtered out in
                // the next layer. A bit that is seen was reached at this depth or earlier, so
                // skipping it loses no shorter way.
                if (std::atomic_ref<Mask>(visited[r2]).load(std::memory_order_relaxed) &
                    blank_bit) {
                  continue;
                }
                // An atomic OR, because threads working on different placements can reach the same
                // r2 with different blank cells.
                std::atomic_ref<Mask>(next[r2]).fetch_or(blank_bit, std::memory_order_relaxed);
                pushed = true;
              }
            }
          }
          // A plain store is enough, as no other thread writes visited[r] during this layer.
          seen.store(static_cast<Mask>(vis), std::memory_order_relaxed);
        }
        filled.fetch_add(newly, std::memory_order_relaxed);
        if (pushed) any_next.store(true, std::memory_order_relaxed);
      }
    };
    std::vector<std::thread> pool;
    try {
      // Starts at 1 because the calling thread works too, which also finishes the layer if no
      // thread could be started.
      for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads than asked for: the ones running share the work.
    }
    work();
    // The workers use locals of this function by reference, so all must be joined before anything
    // is rethrown. The joins also make this layer's relaxed writes visible to the next one.
    for (std::thread& t : pool) t.join();
    if (abort.load()) std::rethrow_exception(stopped);
    if (progress) progress(double(filled.load()) / double(entries));
    if (!any_next.load()) break;
    // Every entry of `current` was zeroed while it was read, so the swap gives an empty `next`
    // without a clearing pass.
    current.swap(next);
  }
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
const std::vector<std::vector<std::uint8_t>> kLarge5 = {
    {1, 2, 3, 6, 7, 8}, {4, 5, 9, 10, 14, 15}, {11, 12, 16, 17, 21, 22}, {13, 18, 19, 20, 23, 24}};

// Building the large set holds its 510 MB and, per table, 127.5 M bytes of distances and three
// 32-bit words per placement.
constexpr std::uint64_t kLargeBuildBytes = 2400ull << 20;

// What is known of one set: the loaded or built tables, if any, and the file not worth another
// try.
struct Slot {
  std::shared_ptr<const PatternSet> set;
  std::string failed;  // the path of a file that did not load, not tried again
};
// Guards `store`, including while files are read or written and tables built.
std::mutex store_lock;
// Indexed by side, then 0 for the small set and 1 for the large.
Slot store[kMaxGeneralSide + 1][2];

std::string set_name(std::size_t side) {
  return std::to_string(side) + "x" + std::to_string(side);
}

// The pattern sizes in order, "55554" for the small 5x5 set and "6666" for the large, so the two
// have different file names and headers.
std::string split_name(std::size_t side, SetSize size) {
  std::string split;
  for (const auto& p : pattern_partition(side, size)) split += std::to_string(p.size());
  return split;
}

// An empty dir means the working directory: the small 5x5 set is then
// "./korvane-5x5-pdb_5x5-55554.tbl".
std::string set_path(std::size_t side, SetSize size, const std::string& dir) {
  std::string path = dir.empty() ? "." : dir;
  if (path.back() != '/') path += '/';
  return path + "korvane-" + set_name(side) + "-pdb_" + set_name(side) + "-" +
         split_name(side, size) + ".tbl";
}

// Used for both writing and reading, so a file is held against the same description it was written
// with.
TableHeader set_header(std::size_t side, SetSize size) {
  TableHeader h;
  h.kind = set_name(side) + " pdb_" + set_name(side) + " " + split_name(side, size);
  h.side = side;
  h.entry_count = pattern_set_entries(side, size);
  h.entry_bits = 8;
  return h;
}

// Fills in the split and the tile-to-pattern map; storage and offsets are left to the caller.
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

// Where each table starts in storage: 0, 6375600, 12751200, 19126800 and 25502400 for the small
// 5x5 set. Tables must be stored in the order of set.tiles.
void set_offsets(PatternSet& set) {
  const unsigned cells = static_cast<unsigned>(set.side * set.side);
  std::uint64_t at = 0;
  set.offset.clear();
  for (const auto& tiles : set.tiles) {
    set.offset.push_back(at);
    at += placement_count(cells, static_cast<unsigned>(tiles.size()));
  }
}

std::shared_ptr<const PatternSet> build_set(std::size_t side, SetSize size,
                                            const BuildControl& control) {
  if (size == SetSize::large) {
    const std::uint64_t free = common::available_memory();
    // A result of 0 is taken as unknown, and the build goes ahead.
    if (free != 0 && free < kLargeBuildBytes) {
      throw std::runtime_error("building the large " + set_name(side) +
                               " pattern tables needs about 2.4 GB of memory, " +
                               std::to_string(free >> 20) + " MB are available");
    }
  }
  std::shared_ptr<PatternSet> set = empty_set(side, size);
  const double total = double(pattern_set_entries(side, size));
  // Reserved in full, so appending a table does not reallocate and briefly hold the data twice.
  common::reserve_huge(set->storage, static_cast<std::size_t>(total));
  double done = 0;
  ProgressBar bar(
      "korvane_solver: building pdb_" + set_name(side) + " " + split_name(side, size) + " tables",
      control.progress);
  const unsigned cells = static_cast<unsigned>(side * side);
  for (const auto& tiles : set->tiles) {
    // The table's share of the progress bar, by entries: about 0.247 for each five-tile table of
    // the small set and 0.012 for the four-tile one.
    const double part = double(placement_count(cells, static_cast<unsigned>(tiles.size()))) / total;
    const std::vector<std::uint8_t> table =
        build_table(side, tiles, control, [&](double f) { bar.update(done + part * f); });
    set->storage.insert(set->storage.end(), table.begin(), table.end());
    done += part;
  }
  bar.update(1.0);
  bar.finish();
  set_offsets(*set);
  return set;
}

void write_set(const std::string& path, const PatternSet& set) {
  // The whole storage goes out as one part. Offsets are not saved, since load_set derives them
  // from the split.
  const std::span<const std::uint8_t> part(set.storage);
  write_table_file(path, set_header(set.side, set.size),
                   std::span<const std::span<const std::uint8_t>>(&part, 1));
}

// Tries the file; "" and the set in `out` when it is good, else why not.
std::string load_set(std::size_t side, SetSize size, const std::string& path,
                     std::shared_ptr<const PatternSet>& out) {
  std::shared_ptr<PatternSet> set = empty_set(side, size);
  common::reserve_huge(set->storage, pattern_set_entries(side, size));
  // `out` is assigned only on success, so a failed read leaves the caller's pointer as it was.
  const std::string why = read_table_file(path, set_header(side, size), set->storage);
  if (!why.empty()) return why;
  set_offsets(*set);
  out = std::move(set);
  return "";
}

// The set from memory, else from its file in the cache directory (when one is set and the file
// has not failed before); nullptr when neither. REQUIRES: store_lock held.
std::shared_ptr<const PatternSet> find_set(std::size_t side, SetSize size) {
  Slot& slot = store[side][size == SetSize::large];
  if (slot.set) return slot.set;
  const std::string dir = cache_directory();
  if (dir.empty()) return nullptr;
  const std::string path = set_path(side, size, dir);
  // Compared by path, so a change of cache directory allows a new try.
  if (slot.failed == path) return nullptr;
  std::shared_ptr<const PatternSet> set;
  const std::string why = load_set(side, size, path, set);
  if (why.empty()) return slot.set = set;
  // A missing file is remembered too, though not reported: one that appears later is ignored until
  // prepare_pattern_tables (large set) or forget_pattern_sets clears the mark.
  slot.failed = path;
  if (why != "no such file") common::report(path + ": " + why + "; building it again");
  return nullptr;
}

}  // namespace

std::vector<std::uint8_t> build_pattern_table(std::size_t side, std::span<const std::uint8_t> tiles,
                                              const BuildControl& control) {
  return build_table(side, tiles, control, nullptr);
}

// Only side 5 has a split; callers take the empty list to mean that there are no tables for the
// side.
std::vector<std::vector<std::uint8_t>> pattern_partition(std::size_t side, SetSize size) {
  if (side == 5) return size == SetSize::large ? kLarge5 : kSmall5;
  return {};
}

// One byte per entry: 25,806,000 for the small 5x5 set, 510,048,000 for the large, and 0 for a
// side without tables.
std::uint64_t pattern_set_entries(std::size_t side, SetSize size) {
  std::uint64_t sum = 0;
  if (side > kMaxGeneralSide) return 0;
  for (const auto& p : pattern_partition(side, size)) {
    sum += placement_count(static_cast<unsigned>(side * side), static_cast<unsigned>(p.size()));
  }
  return sum;
}

// Prefers the large set but does not build it; the small one is built when neither is in memory or
// on file. If the build throws, the slot stays empty and a later call starts over.
std::shared_ptr<const PatternSet> pattern_set(std::size_t side, const BuildControl& control) {
  if (side > kMaxGeneralSide || pattern_partition(side, SetSize::small).empty()) return nullptr;
  const std::lock_guard<std::mutex> hold(store_lock);
  if (auto large = find_set(side, SetSize::large)) return large;
  if (auto small = find_set(side, SetSize::small)) return small;
  std::shared_ptr<const PatternSet> set = build_set(side, SetSize::small, control);
  Slot& slot = store[side][0];
  slot.set = set;
  const std::string dir = cache_directory();
  if (!dir.empty()) {
    try {
      write_set(set_path(side, SetSize::small, dir), *set);
    } catch (const std::runtime_error& e) {
      common::report(e.what());
    }
  }
  return set;
}

// Gives exactly the size asked for, building even the large set if needed. Unlike pattern_set, it
// does not write what it built to the cache.
std::shared_ptr<const PatternSet> pattern_set_of(std::size_t side, SetSize size,
                                                 const BuildControl& control) {
  if (side > kMaxGeneralSide || pattern_partition(side, size).empty()) return nullptr;
  const std::lock_guard<std::mutex> hold(store_lock);
  if (auto set = find_set(side, size)) return set;
  return store[side][size == SetSize::large].set = build_set(side, size, control);
}

// Makes sure that a good file of the large set exists and returns its path, or "" for a side
// without one. The file is read even when the set is in memory, so a missing or damaged one is
// written again from memory without a build. A write error reaches the caller, since the file is
// the purpose here.
std::string prepare_pattern_tables(std::size_t side, const std::atomic<bool>* cancel,
                                   bool progress) {
  if (side > kMaxGeneralSide || pattern_partition(side, SetSize::large).empty()) return "";
  const std::lock_guard<std::mutex> hold(store_lock);
  Slot& slot = store[side][1];
  const std::string path = set_path(side, SetSize::large, cache_directory());
  std::shared_ptr<const PatternSet> set;
  const std::string why = load_set(side, SetSize::large, path, set);
  // Lets find_set try the file again, now that it is good or about to be rewritten.
  slot.failed.clear();
  if (why.empty()) {
    if (!slot.set) slot.set = set;
    return path;
  }
  if (why != "no such file") common::report(path + ": " + why + "; building it again");
  if (!slot.set) {
    BuildControl control;
    control.stop = StopControl(cancel, 0);
    control.progress = progress;
    slot.set = build_set(side, SetSize::large, control);
  }
  write_set(path, *slot.set);
  return path;
}

// Tells whether a set is in memory; files are not looked at. It waits while another thread builds,
// as the lock is held then.
bool pattern_set_ready(std::size_t side) {
  const std::lock_guard<std::mutex> hold(store_lock);
  return side <= kMaxGeneralSide && (store[side][0].set || store[side][1].set);
}

// Drops the store's references and its marks of failed files. Callers still holding a shared_ptr
// keep their tables alive.
void forget_pattern_sets() {
  const std::lock_guard<std::mutex> hold(store_lock);
  for (auto& side : store) {
    for (Slot& slot : side) slot = Slot{};
  }
}

}  // namespace korvane::solver::general
