// Benchmark of the optimal search on 3x3 and 4x4 boards: table build and load times and sizes,
// then per heuristic the mean nodes expanded, milliseconds and nodes per second over uniformly
// random solvable boards (random_solvable_board with seeds 0, 1, ...).
//
//   search_bench [--boards N] [--cache DIR] [--prepare] [--only NAME[,NAME...]]
//
// --cache sets the table directory (default ./build/bench-tables); --prepare builds the
// pdb_78 file there when it is missing (a minute or two on every core). Without a pdb_78 file
// that heuristic is skipped; with it, pdb_78 also runs on the first 1000 random boards.
// Manhattan and linear conflicts run on boards scrambled by 50 random moves (random boards
// take them minutes each); the pattern sets on those and on random boards.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "src/common/random.h"
#include "src/solver/board.h"
#include "src/solver/small/distance_table.h"
#include "src/solver/small/pattern_builder.h"
#include "src/solver/solve.h"
#include "src/solver/tables/store.h"

using namespace korvane::solver;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The goal after `steps` random blank moves (never undoing the last one).
Board scrambled(std::uint64_t seed, unsigned steps) {
  Board b;
  b.rows = b.cols = 4;
  for (std::uint32_t i = 1; i < 16; ++i) b.cells.push_back(i);
  b.cells.push_back(0);
  korvane::common::Rng rng(seed);
  unsigned blank = 15, last = 4;
  const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
  for (unsigned done = 0; done < steps;) {
    const unsigned d = static_cast<unsigned>(rng.below(4));
    const int r = static_cast<int>(blank / 4) + dr[d], c = static_cast<int>(blank % 4) + dc[d];
    if (r < 0 || r > 3 || c < 0 || c > 3 || (last != 4 && d == (last ^ 1u))) continue;
    const unsigned to = static_cast<unsigned>(r * 4 + c);
    b.cells[blank] = b.cells[to];
    b.cells[to] = 0;
    blank = to;
    last = d;
    ++done;
  }
  return b;
}

// The table directory of every search.
std::string cache = "build/bench-tables";

void run(Heuristic h, const std::vector<Board>& boards, const char* what) {
  SearchOptions o;
  o.heuristic = h;
  o.cache_directory = cache;
  double nodes = 0, seconds = 0, length = 0;
  for (const Board& b : boards) {
    const auto t = Clock::now();
    const SearchResult r = search(b, o);
    seconds += since(t);
    nodes += static_cast<double>(r.nodes);
    length += static_cast<double>(r.moves.size());
  }
  const double n = static_cast<double>(boards.size());
  std::printf(
      "%-16s %-22s %5zu boards  mean nodes %12.0f  mean ms %9.3f  %7.2f M nodes/s  "
      "mean length %.2f\n",
      std::string(heuristic_name(h)).c_str(), what, boards.size(), nodes / n, seconds / n * 1e3,
      nodes / seconds / 1e6, length / n);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 100;
  std::string only;
  bool make78 = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--boards") && i + 1 < argc) {
      count = std::strtoul(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--cache") && i + 1 < argc) {
      cache = argv[++i];
    } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
      only = argv[++i];
    } else if (!std::strcmp(argv[i], "--prepare")) {
      make78 = true;
    } else {
      std::fprintf(stderr, "usage: %s [--boards N] [--cache DIR] [--prepare] [--only NAMES]\n",
                   argv[0]);
      return 2;
    }
  }
  const auto wanted = [&](Heuristic h) {
    if (only.empty()) return true;
    const std::string_view name = heuristic_name(h);
    for (std::size_t at = 0; at <= only.size();) {
      std::size_t end = only.find(',', at);
      if (end == std::string::npos) end = only.size();
      if (std::string_view(only).substr(at, end - at) == name) return true;
      at = end + 1;
    }
    return false;
  };

  // 3x3: the table, then every solve walks it.
  {
    auto t = Clock::now();
    small::distance_table(3);
    std::printf("3x3 distance table: built in %.1f ms, %zu entries\n", since(t) * 1e3,
                small::distance_table(3).size());
    std::vector<Board> boards;
    for (std::uint64_t s = 0; s < 10000; ++s) boards.push_back(random_solvable_board(3, s));
    SearchOptions o;
    o.cache_directory = cache;
    std::size_t length = 0;
    t = Clock::now();
    for (const Board& b : boards) length += search(b, o).moves.size();
    std::printf("3x3 optimal solve: %.2f us per board over %zu boards (mean length %.2f)\n",
                since(t) / static_cast<double>(boards.size()) * 1e6, boards.size(),
                static_cast<double>(length) / static_cast<double>(boards.size()));
  }

  // The strongest tables from their file (built first with --prepare).
  bool have78 = false;
  if (wanted(Heuristic::pdb_78)) {
    SearchOptions o;
    o.heuristic = Heuristic::pdb_78;
    o.cache_directory = cache;
    auto t = Clock::now();
    if (make78) {
      const std::string path = prepare(o, true);
      std::printf("pdb_78: prepared (loaded or built, written) in %.1f s: %s\n", since(t),
                  path.c_str());
    }
    tables::forget();
    t = Clock::now();
    try {
      lower_bound(random_solvable_board(4, 0), o);
      have78 = true;
      std::printf("pdb_78: loaded and checked in %.2f s (%llu bytes)\n", since(t),
                  static_cast<unsigned long long>(small::pattern_set_entries(Heuristic::pdb_78)));
    } catch (const Unsupported& e) {
      std::printf("pdb_78: skipped (%s)\n", e.what());
    }
  }

  // Tables built on one core, then as at first use (every core; a valid file in the cache
  // directory would be read instead).
  for (Heuristic h : {Heuristic::pdb_555, Heuristic::pdb_663}) {
    if (!wanted(h)) continue;
    tables::BuildControl one;
    one.threads = 1;
    auto t = Clock::now();
    small::build_pattern_set(h, one);
    const double single = since(t);
    SearchOptions o;
    o.heuristic = h;
    o.cache_directory = cache;
    t = Clock::now();
    lower_bound(random_solvable_board(4, 0), o);
    std::printf(
        "%s: built in memory in %.2f s on one core, %.2f s at first use (%u threads); "
        "%llu bytes\n",
        std::string(heuristic_name(h)).c_str(), single, since(t),
        std::thread::hardware_concurrency(),
        static_cast<unsigned long long>(small::pattern_set_entries(h)));
  }
  std::vector<Board> random, moderate;
  for (std::uint64_t s = 0; s < count; ++s) random.push_back(random_solvable_board(4, s));
  for (std::uint64_t s = 0; s < count; ++s) moderate.push_back(scrambled(s, 50));
  for (Heuristic h : {Heuristic::manhattan, Heuristic::linear_conflict}) {
    if (wanted(h)) run(h, moderate, "4x4, 50-move scrambles");
  }
  for (Heuristic h : {Heuristic::pdb_555, Heuristic::pdb_663}) {
    if (wanted(h)) run(h, moderate, "4x4, 50-move scrambles");
  }
  for (Heuristic h : {Heuristic::pdb_555, Heuristic::pdb_663, Heuristic::pdb_78}) {
    if (!wanted(h) || (h == Heuristic::pdb_78 && !have78)) continue;
    run(h, random, "4x4, random boards");
  }
  // The node counts have a long tail; the strongest tables are fast enough for a larger sample.
  if (have78 && count < 1000) {
    for (std::uint64_t s = count; s < 1000; ++s) random.push_back(random_solvable_board(4, s));
    run(Heuristic::pdb_78, random, "4x4, random boards");
  }
  return 0;
}
