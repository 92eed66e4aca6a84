#include "src/solver/general_pdb.h"

#include <bit>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "src/solver/progress_bar.h"
#include "src/solver/solve.h"
#include "src/solver/table_file.h"
#include "src/solver/table_store.h"

namespace korvane::solver::general {

std::uint64_t placement_count(unsigned cells, unsigned k) {
  std::uint64_t n = 1;
  for (unsigned i = 0; i < k; ++i) n *= cells - i;
  return n;
}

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

constexpr std::uint8_t kUnset = 0xFF;
constexpr std::uint64_t kChunk = 1 << 16;

using Progress = std::function<void(double)>;

std::vector<std::uint8_t> build_table(std::size_t side, std::span<const std::uint8_t> tiles,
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
    if (t == 0 || t >= cells || (seen_tiles & (std::uint64_t{1} << t))) {
      throw std::invalid_argument("pattern tiles must be distinct tiles of the board");
    }
    seen_tiles |= std::uint64_t{1} << t;
  }

  const std::uint64_t entries = placement_count(cells, k);
  std::vector<std::uint8_t> dist(entries, kUnset);
  // Per placement, one bit per blank cell: states reached so far, this layer's and the next's.
  std::vector<std::uint64_t> visited(entries, 0), current(entries, 0), next(entries, 0);
  const CellMasks masks(geo);

  std::uint8_t goal[kMaxPatternTiles];
  for (unsigned i = 0; i < k; ++i) goal[i] = geo.goal[tiles[i]];
  current[placement_rank(goal, k, cells)] = std::uint64_t{1} << geo.goal[0];

  unsigned threads = control.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());

  std::atomic<std::uint64_t> filled{0};
  std::atomic<bool> abort{false}, any_next{false};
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
        const std::uint64_t begin = next_chunk.fetch_add(kChunk);
        if (begin >= entries) return;
        const std::uint64_t end = std::min(entries, begin + kChunk);
        std::uint64_t newly = 0;
        bool pushed = false;
        for (std::uint64_t r = begin; r < end; ++r) {
          std::uint64_t front = current[r];
          if (front == 0) continue;
          current[r] = 0;
          std::atomic_ref<std::uint64_t> seen(visited[r]);
          std::uint64_t vis = seen.load(std::memory_order_relaxed);
          front &= ~vis;
          if (front == 0) continue;
          placement_unrank(r, k, cells, p);
          std::uint64_t occupied = 0;
          for (unsigned i = 0; i < k; ++i) occupied |= std::uint64_t{1} << p[i];
          const std::uint64_t free = masks.all & ~occupied;
          if (dist[r] == kUnset) {
            dist[r] = static_cast<std::uint8_t>(depth);
            ++newly;
          }
          while (front != 0) {
            const std::uint64_t region = masks.flood(front & (~front + 1), free);
            vis |= region;
            front &= ~region;
            // A pattern tile next to the blank's region moves into it: one move, and the
            // blank ends where the tile was.
            for (unsigned i = 0; i < k; ++i) {
              std::uint64_t targets = masks.neighbors[p[i]] & region;
              if (targets == 0) continue;
              const std::uint64_t blank_bit = std::uint64_t{1} << p[i];
              for (unsigned j = 0; j < k; ++j) q[j] = p[j];
              while (targets != 0) {
                q[i] = static_cast<std::uint8_t>(std::countr_zero(targets));
                targets &= targets - 1;
                const std::uint64_t r2 = placement_rank(q, k, cells);
                if (std::atomic_ref<std::uint64_t>(visited[r2]).load(std::memory_order_relaxed) &
                    blank_bit) {
                  continue;
                }
                std::atomic_ref<std::uint64_t>(next[r2]).fetch_or(blank_bit,
                                                                  std::memory_order_relaxed);
                pushed = true;
              }
            }
          }
          seen.store(vis, std::memory_order_relaxed);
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
    work();
    for (std::thread& t : pool) t.join();
    if (abort.load()) std::rethrow_exception(stopped);
    if (progress) progress(double(filled.load()) / double(entries));
    if (!any_next.load()) break;
    current.swap(next);
  }
  return dist;
}

// The 5x5 goal and its patterns: compact blocks, none the transposition of another, so the
// transposed lookup sees a different split of the tiles.
//    1  2  3  4  5      A A A B B
//    6  7  8  9 10      A A B B B
//   11 12 13 14 15      C C D D D
//   16 17 18 19 20      C C E D D
//   21 22 23 24  .      C E E E .
const std::vector<std::vector<std::uint8_t>> kPartition5 = {{1, 2, 3, 6, 7},
                                                            {4, 5, 8, 9, 10},
                                                            {11, 12, 16, 17, 21},
                                                            {13, 14, 15, 19, 20},
                                                            {18, 22, 23, 24}};

std::mutex store_lock;
std::shared_ptr<const PatternSet> store[kMaxGeneralSide + 1];

std::string set_name(std::size_t side) {
  return std::to_string(side) + "x" + std::to_string(side);
}

std::string set_path(std::size_t side, const std::string& dir) {
  std::string path = dir.empty() ? "." : dir;
  if (path.back() != '/') path += '/';
  return path + "korvane-" + set_name(side) + "-pdb_" + set_name(side) + ".tbl";
}

TableHeader set_header(std::size_t side) {
  TableHeader h;
  h.kind = set_name(side) + " pdb_" + set_name(side);
  h.side = side;
  h.entry_count = pattern_set_entries(side);
  h.entry_bits = 8;
  return h;
}

void report(const std::string& text) {
  const std::string line = "korvane_solver: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::shared_ptr<PatternSet> empty_set(std::size_t side) {
  auto set = std::make_shared<PatternSet>();
  set->side = side;
  set->tiles = pattern_partition(side);
  for (std::size_t p = 0; p < set->tiles.size(); ++p) {
    for (std::uint8_t t : set->tiles[p]) set->pattern_of[t] = static_cast<std::uint8_t>(p);
  }
  return set;
}

// The set from a checked file's payload (the tables one after the other).
std::shared_ptr<const PatternSet> from_payload(std::size_t side,
                                               const std::vector<std::uint8_t>& payload) {
  std::shared_ptr<PatternSet> set = empty_set(side);
  const unsigned cells = static_cast<unsigned>(side * side);
  std::size_t at = 0;
  for (const auto& tiles : set->tiles) {
    const std::size_t n = placement_count(cells, static_cast<unsigned>(tiles.size()));
    set->tables.emplace_back(payload.begin() + static_cast<std::ptrdiff_t>(at),
                             payload.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  return set;
}

std::shared_ptr<const PatternSet> build_set(std::size_t side, const BuildControl& control) {
  std::shared_ptr<PatternSet> set = empty_set(side);
  const unsigned cells = static_cast<unsigned>(side * side);
  const double total = double(pattern_set_entries(side));
  double done = 0;
  ProgressBar bar("korvane_solver: building pdb_" + set_name(side) + " tables", control.progress);
  for (const auto& tiles : set->tiles) {
    const double part = double(placement_count(cells, static_cast<unsigned>(tiles.size()))) / total;
    set->tables.push_back(
        build_table(side, tiles, control, [&](double f) { bar.update(done + part * f); }));
    done += part;
  }
  bar.update(1.0);
  bar.finish();
  return set;
}

void write_set(const std::string& path, const PatternSet& set) {
  std::vector<std::span<const std::uint8_t>> parts;
  for (const auto& t : set.tables) parts.emplace_back(t);
  write_table_file(path, set_header(set.side), parts);
}

// Tries the file; "" and the set in `out` when it is good, else why not.
std::string load_set(std::size_t side, const std::string& path,
                     std::shared_ptr<const PatternSet>& out) {
  std::vector<std::uint8_t> payload;
  const std::string why = read_table_file(path, set_header(side), payload);
  if (why.empty()) out = from_payload(side, payload);
  return why;
}

}  // namespace

std::vector<std::uint8_t> build_pattern_table(std::size_t side, std::span<const std::uint8_t> tiles,
                                              const BuildControl& control) {
  return build_table(side, tiles, control, nullptr);
}

std::vector<std::vector<std::uint8_t>> pattern_partition(std::size_t side) {
  if (side == 5) return kPartition5;
  return {};
}

std::uint64_t pattern_set_entries(std::size_t side) {
  std::uint64_t sum = 0;
  if (side > kMaxGeneralSide) return 0;
  for (const auto& p : pattern_partition(side)) {
    sum += placement_count(static_cast<unsigned>(side * side), static_cast<unsigned>(p.size()));
  }
  return sum;
}

std::shared_ptr<const PatternSet> pattern_set(std::size_t side, const BuildControl& control) {
  if (side > kMaxGeneralSide || pattern_partition(side).empty()) return nullptr;
  const std::lock_guard<std::mutex> hold(store_lock);
  if (store[side]) return store[side];
  const std::string dir = cache_directory();
  std::shared_ptr<const PatternSet> set;
  if (!dir.empty()) {
    const std::string path = set_path(side, dir);
    const std::string why = load_set(side, path, set);
    if (why.empty()) return store[side] = set;
    if (why != "no such file") report(path + ": " + why + "; building it again");
  }
  set = build_set(side, control);
  store[side] = set;
  if (!dir.empty()) {
    try {
      write_set(set_path(side, dir), *set);
    } catch (const std::runtime_error& e) {
      report(e.what());
    }
  }
  return set;
}

std::string prepare_pattern_tables(std::size_t side, const std::atomic<bool>* cancel,
                                   bool progress) {
  if (side > kMaxGeneralSide || pattern_partition(side).empty()) return "";
  const std::lock_guard<std::mutex> hold(store_lock);
  const std::string path = set_path(side, cache_directory());
  std::shared_ptr<const PatternSet> set;
  const std::string why = load_set(side, path, set);
  if (why.empty()) {
    if (!store[side]) store[side] = set;
    return path;
  }
  if (why != "no such file") report(path + ": " + why + "; building it again");
  if (!store[side]) {
    BuildControl control;
    control.stop = StopControl(cancel, 0);
    control.progress = progress;
    store[side] = build_set(side, control);
  }
  write_set(path, *store[side]);
  return path;
}

bool pattern_set_ready(std::size_t side) {
  const std::lock_guard<std::mutex> hold(store_lock);
  return side <= kMaxGeneralSide && store[side] != nullptr;
}

void forget_pattern_sets() {
  const std::lock_guard<std::mutex> hold(store_lock);
  for (auto& s : store) s.reset();
}

}  // namespace korvane::solver::general
