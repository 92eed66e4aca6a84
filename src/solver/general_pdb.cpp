#include "src/solver/general_pdb.h"

#include <bit>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "src/solver/solve.h"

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

using Clock = std::chrono::steady_clock;

bool should_stop(const BuildControl& control, Stopped::Why& why) {
  if (control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed)) {
    why = Stopped::Why::cancelled;
    return true;
  }
  if (control.deadline && Clock::now() >= *control.deadline) {
    why = Stopped::Why::time_limit;
    return true;
  }
  return false;
}

[[noreturn]] void throw_stopped(Stopped::Why why) {
  if (why == Stopped::Why::cancelled) throw Stopped(why, "the search was cancelled");
  throw Stopped(why, "the search reached its time limit");
}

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
  if (threads == 0) threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));

  std::atomic<std::uint64_t> filled{0};
  std::atomic<bool> abort{false}, any_next{false};
  Stopped::Why why = Stopped::Why::cancelled;
  std::mutex why_lock;

  for (unsigned depth = 0;; ++depth) {
    if (depth >= kUnset) throw std::logic_error("pattern table distance overflow");
    std::atomic<std::uint64_t> next_chunk{0};
    any_next.store(false);
    auto work = [&] {
      std::uint8_t p[kMaxPatternTiles], q[kMaxPatternTiles];
      for (;;) {
        Stopped::Why w;
        if (abort.load(std::memory_order_relaxed)) return;
        if (should_stop(control, w)) {
          const std::lock_guard<std::mutex> hold(why_lock);
          why = w;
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
    if (abort.load()) throw_stopped(why);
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

void print_progress(std::size_t side, double fraction) {
  std::fprintf(stderr, "\rkorvane: building the %zux%zu pattern tables %3d%%", side, side,
               static_cast<int>(fraction * 100 + 0.5));
  std::fflush(stderr);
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
  if (side > kMaxGeneralSide) return nullptr;
  const std::vector<std::vector<std::uint8_t>> partition = pattern_partition(side);
  if (partition.empty()) return nullptr;
  const std::lock_guard<std::mutex> hold(store_lock);
  if (store[side]) return store[side];

  auto set = std::make_shared<PatternSet>();
  set->side = side;
  set->tiles = partition;
  const unsigned cells = static_cast<unsigned>(side * side);
  const double total = double(pattern_set_entries(side));
  double done = 0;
  for (std::size_t p = 0; p < partition.size(); ++p) {
    for (std::uint8_t t : partition[p]) set->pattern_of[t] = static_cast<std::uint8_t>(p);
    const double part =
        double(placement_count(cells, static_cast<unsigned>(partition[p].size()))) / total;
    Progress show;
    if (control.progress) {
      show = [&, side](double f) { print_progress(side, done + part * f); };
    }
    set->tables.push_back(build_table(side, partition[p], control, show));
    done += part;
  }
  if (control.progress) {
    print_progress(side, 1.0);
    std::fputc('\n', stderr);
  }
  store[side] = std::move(set);
  return store[side];
}

std::string prepare_pattern_tables(std::size_t side, const std::atomic<bool>* cancel,
                                   bool progress) {
  BuildControl control;
  control.cancel = cancel;
  control.progress = progress;
  const std::shared_ptr<const PatternSet> set = pattern_set(side, control);
  if (!set) return "";
  std::string split;
  for (const auto& p : set->tiles) {
    if (!split.empty()) split.push_back('-');
    split.append(std::to_string(p.size()));
  }
  return std::to_string(side) + "x" + std::to_string(side) + " pattern tables " + split + ", " +
         std::to_string(pattern_set_entries(side)) + " entries";
}

}  // namespace korvane::solver::general
