// Bounded-suboptimal and optimal search on uniformly random boards of side 5 and up: for each
// side and weight, time (mean, median, max), nodes, and solution length against the proven lower
// bound, as a markdown table; before it, the time to build the side's pattern tables.
//
// Usage: weighted_bench [--boards N] [--seed S] [--time-limit SECONDS] [--large | --large-only]
//                       [--cache DIR] [--each] [SIDE:W1,W2,... ...]
// Default: 5:2,1.5,1.25 6:2 7:2 over 40 boards, seed 1, 60 s per search, each search on one
// thread. --large also builds the large 5x5 set (minutes, 2.4 GB) and repeats the 5x5 rows on it;
// --large-only runs the 5x5 rows on the large set alone. --cache DIR reads the large set's file
// from DIR (writing it there first when missing or bad), so it is built once across runs. --each
// prints every search's figures on stderr.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <map>
#include <memory>

#include "src/solver/large/pattern_builder.h"
#include "src/solver/large/search.h"
#include "src/solver/stop_control.h"
#include "src/solver/tables/store.h"

namespace {

using korvane::solver::Board;
using Clock = std::chrono::steady_clock;

// A uniformly random solvable board: a shuffle, with two tiles swapped when it is unsolvable.
Board random_board(std::size_t side, std::mt19937_64& rng) {
  Board b;
  b.rows = b.cols = side;
  b.cells.resize(side * side);
  for (std::size_t i = 0; i < b.cells.size(); ++i) b.cells[i] = static_cast<std::uint32_t>(i);
  for (std::size_t i = b.cells.size() - 1; i > 0; --i) {
    std::swap(b.cells[i], b.cells[std::uniform_int_distribution<std::size_t>(0, i)(rng)]);
  }
  if (!korvane::solver::is_solvable(b)) {
    std::size_t a = 0, c = 1;
    if (b.cells[a] == 0) a = 2;
    if (b.cells[c] == 0) c = 2;
    std::swap(b.cells[a], b.cells[c]);
  }
  return b;
}

struct Row {
  std::size_t side;
  double weight;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t boards = 40;
  unsigned long long seed = 1;
  double time_limit = 60;
  bool large = false, large_only = false, each = false;
  std::string cache;
  std::vector<Row> rows;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--boards") && i + 1 < argc) {
      boards = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--large")) {
      large = true;
    } else if (!std::strcmp(argv[i], "--large-only")) {
      large = large_only = true;
    } else if (!std::strcmp(argv[i], "--each")) {
      each = true;
    } else if (!std::strcmp(argv[i], "--cache") && i + 1 < argc) {
      cache = argv[++i];
    } else if (!std::strcmp(argv[i], "--time-limit") && i + 1 < argc) {
      time_limit = std::strtod(argv[++i], nullptr);
    } else {
      const char* colon = std::strchr(argv[i], ':');
      if (colon == nullptr) {
        std::fprintf(stderr, "usage: %s [--boards N] [--seed S] [--time-limit T] [SIDE:W,W...]\n",
                     argv[0]);
        return 2;
      }
      const std::size_t side = std::strtoull(argv[i], nullptr, 10);
      for (const char* p = colon + 1; *p;) {
        char* end = nullptr;
        rows.push_back({side, std::strtod(p, &end)});
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
      }
    }
  }
  if (rows.empty()) rows = {{5, 2}, {5, 1.5}, {5, 1.25}, {6, 2}, {7, 2}};

  // Pattern tables first, so their build time is not counted in a search. The small set is built
  // in memory, on every core (before any cache directory is set); so is the large one unless
  // --cache names a directory holding its file.
  namespace g = korvane::solver::large;
  std::vector<std::size_t> sides;
  for (const Row& r : rows) {
    if (std::find(sides.begin(), sides.end(), r.side) == sides.end()) sides.push_back(r.side);
  }
  std::printf("| side | tables | entries | size | build (s) |\n|---|---|---|---|---|\n");
  // The sets by side and size: built here, or (the large ones, with --cache) read from their file.
  std::map<std::pair<std::size_t, g::SetSize>, std::shared_ptr<const g::PatternSet>> sets;
  auto build = [&](std::size_t side, g::SetSize size) {
    if (g::pattern_partition(side, size).empty()) return false;
    const auto t0 = Clock::now();
    std::shared_ptr<const g::PatternSet>& set = sets[{side, size}];
    if (size == g::SetSize::large && !cache.empty()) {
      std::string why;
      set = std::static_pointer_cast<const g::PatternSet>(korvane::solver::tables::find(
          g::table_spec(side, size), cache, korvane::solver::StopControl(), why));
    }
    if (!set) set = g::build_pattern_set(side, size, {});
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::string split;
    for (std::size_t p = 0; p < set->tiles.size(); ++p) {
      if (p) split.push_back('-');
      split.append(std::to_string(set->tiles[p].size()));
    }
    const std::uint64_t entries = g::pattern_set_entries(side, size);
    std::printf("| %zu | pdb_%zux%zu %s, transposed lookup | %llu | %.1f MB | %.2f |\n", side, side,
                side, split.c_str(), static_cast<unsigned long long>(entries), entries / 1e6, s);
    std::fflush(stdout);
    return true;
  };
  for (std::size_t side : sides) {
    if (!build(side, g::SetSize::small)) {
      std::printf("| %zu | none (Manhattan + linear conflicts) | 0 | 0 | 0 |\n", side);
    }
  }
  if (large) {
    if (!cache.empty()) {
      for (std::size_t side : sides) {
        if (g::pattern_partition(side, g::SetSize::large).empty()) continue;
        korvane::solver::tables::prepare(g::table_spec(side, g::SetSize::large), cache, nullptr,
                                         true);
      }
    }
    for (std::size_t side : sides) build(side, g::SetSize::large);
  }
  std::printf("\n%zu uniformly random boards per row, seed %llu, time limit %.0f s\n\n", boards,
              seed, time_limit);
  std::printf(
      "| side | tables | W | solved | mean s | median s | max s | mean nodes | mean length | "
      "mean lower bound | length / bound |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::vector<std::pair<Row, g::SetSize>> runs;
  for (const Row& row : rows) {
    if (!large_only || g::pattern_partition(row.side, g::SetSize::large).empty()) {
      runs.push_back({row, g::SetSize::small});
    }
  }
  if (large) {
    for (const Row& row : rows) {
      if (!g::pattern_partition(row.side, g::SetSize::large).empty()) {
        runs.push_back({row, g::SetSize::large});
      }
    }
  }
  for (const auto& [row, size] : runs) {
    std::mt19937_64 rng(seed * 1000003 + row.side);
    const std::shared_ptr<const g::PatternSet> set = sets[{row.side, size}];
    std::vector<double> times;
    double nodes = 0, length = 0, bound = 0, ratio = 0;
    std::size_t solved = 0;
    for (std::size_t i = 0; i < boards; ++i) {
      const Board b = random_board(row.side, rng);
      const korvane::solver::StopControl stop(nullptr, time_limit);
      try {
        const auto t0 = Clock::now();
        const korvane::solver::SearchResult r = g::search(
            b,
            set ? korvane::solver::Heuristic::pdb_5x5 : korvane::solver::Heuristic::linear_conflict,
            row.weight, stop, set.get());
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        times.push_back(seconds);
        nodes += double(r.nodes);
        length += double(r.moves.size());
        bound += r.lower_bound;
        ratio += r.lower_bound ? double(r.moves.size()) / r.lower_bound : 1.0;
        ++solved;
        if (each) {
          std::fprintf(stderr, "\rboard %zu: %.3f s, %llu nodes, length %zu, lower bound %u\n", i,
                       seconds, static_cast<unsigned long long>(r.nodes), r.moves.size(),
                       r.lower_bound);
        }
      } catch (const korvane::solver::Stopped&) {
        times.push_back(time_limit);
      }
      std::fprintf(stderr, "\rside %zu W %.2f: %zu/%zu", row.side, row.weight, i + 1, boards);
    }
    std::fprintf(stderr, "\n");
    double mean = 0;
    for (double t : times) mean += t;
    mean /= double(times.size());
    const double k = solved ? double(solved) : 1.0;
    const char* tables = !set                        ? "linear conflicts"
                         : size == g::SetSize::large ? "6-6-6-6"
                                                     : "5-5-5-5-4";
    std::printf("| %zu | %s | %.2f | %zu/%zu | %.4f | %.4f | %.4f | %.0f | %.1f | %.1f | %.3f |\n",
                row.side, tables, row.weight, solved, boards, mean, median(times),
                *std::max_element(times.begin(), times.end()), nodes / k, length / k, bound / k,
                ratio / k);
    std::fflush(stdout);
  }
  return 0;
}
