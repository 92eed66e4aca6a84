// Benchmark of the optimal 4x4 search on the published 4x4 test set, in-process on one thread:
// nodes expanded and seconds per board, every solution replayed and its length checked against
// the set's optimal length; and the time of the pattern tables' build on one core.
//
//   optimal_4x4_bench [--set FILE] [--cache DIR] [--heuristic NAME] [--limit N] [--repeat R]
//                     [--hot] [--build NAME[,NAME...]] [--threads T]
//
// --set defaults to ../shared/data/deepcubea_15.txt (one board a line: 16 cells, the published
// solver's length, the optimal length). --cache names the table directory (pdb_78 is read from
// its file there; default build/tables). --repeat R searches every board R times and keeps the
// best time of each; --hot searches each board once, untimed, right before (its table entries
// are then in the caches: the search's cost without the memory's). --build times the build of each
// set named (in memory, T threads, default 1) and prints nothing else. Exit status 1 when a
// solution is wrong or not optimal.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/solver/board.h"
#include "src/solver/small/pattern_builder.h"
#include "src/solver/solve.h"

using namespace korvane::solver;
using Clock = std::chrono::steady_clock;

namespace {

struct Entry {
  Board board;
  int optimal = -1;
};

std::vector<Entry> read_set(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::vector<Entry> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Entry e;
    e.board.rows = e.board.cols = 4;
    for (int i = 0; i < 16; ++i) {
      std::uint32_t v = 0;
      fields >> v;
      e.board.cells.push_back(v);
    }
    int published = 0;
    fields >> published >> e.optimal;
    out.push_back(std::move(e));
  }
  return out;
}

// Whether the letters, played on the board, stay on it and end on the goal.
bool solves(Board b, const std::string& moves) {
  std::size_t blank = 0;
  while (b.cells[blank] != 0) ++blank;
  for (const char m : moves) {
    const std::size_t r = blank / 4, c = blank % 4;
    std::size_t to = blank;
    if (m == 'U' && r > 0) to = blank - 4;
    if (m == 'D' && r < 3) to = blank + 4;
    if (m == 'L' && c > 0) to = blank - 1;
    if (m == 'R' && c < 3) to = blank + 1;
    if (to == blank) return false;
    std::swap(b.cells[blank], b.cells[to]);
    blank = to;
  }
  for (std::size_t i = 0; i < 15; ++i) {
    if (b.cells[i] != i + 1) return false;
  }
  return true;
}

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

Heuristic heuristic_of(const std::string& name) {
  Heuristic h{};
  if (!parse_heuristic(name, h)) {
    std::fprintf(stderr, "unknown heuristic %s\n", name.c_str());
    std::exit(2);
  }
  return h;
}

int build(const std::string& names, unsigned threads) {
  for (std::size_t at = 0; at < names.size();) {
    std::size_t end = names.find(',', at);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(at, end - at);
    at = end + 1;
    tables::BuildControl control;
    control.threads = threads;
    const auto t = Clock::now();
    const auto set = small::build_pattern_set(heuristic_of(name), control);
    std::printf("%s: built in %.2f s on %u thread(s), %zu entries\n", name.c_str(), since(t),
                threads, set.storage.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string set = "../shared/data/deepcubea_15.txt", cache = "build/tables";
  std::string heuristic = "pdb_78", builds;
  std::size_t limit = 0;
  unsigned repeat = 1, threads = 1;
  bool hot = false;
  for (int i = 1; i < argc; ++i) {
    const auto arg = [&](const char* name) { return !std::strcmp(argv[i], name) && i + 1 < argc; };
    if (arg("--set")) {
      set = argv[++i];
    } else if (arg("--cache")) {
      cache = argv[++i];
    } else if (arg("--heuristic")) {
      heuristic = argv[++i];
    } else if (arg("--limit")) {
      limit = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg("--repeat")) {
      repeat = std::max(1u, static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10)));
    } else if (!std::strcmp(argv[i], "--hot")) {
      hot = true;
    } else if (arg("--build")) {
      builds = argv[++i];
    } else if (arg("--threads")) {
      threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr,
                   "usage: %s [--set FILE] [--cache DIR] [--heuristic NAME] [--limit N] "
                   "[--repeat R] [--hot] [--build NAMES] [--threads T]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!builds.empty()) return build(builds, threads);

  std::vector<Entry> entries = read_set(set);
  if (limit != 0 && limit < entries.size()) entries.resize(limit);
  SearchOptions o;
  o.heuristic = heuristic_of(heuristic);
  o.cache_directory = cache;
  auto t = Clock::now();
  lower_bound(entries.front().board, o);  // the tables loaded or built first
  std::printf("%s: tables ready in %.2f s\n", heuristic.c_str(), since(t));

  std::vector<double> seconds(entries.size(), 1e300);
  double nodes = 0, length = 0;
  int wrong = 0;
  for (unsigned rep = 0; rep < repeat; ++rep) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (hot) search(entries[i].board, o);
      t = Clock::now();
      const SearchResult r = search(entries[i].board, o);
      seconds[i] = std::min(seconds[i], since(t));
      if (rep != 0) continue;
      nodes += static_cast<double>(r.nodes);
      length += static_cast<double>(r.moves.size());
      const bool exact =
          entries[i].optimal < 0 || r.moves.size() == static_cast<std::size_t>(entries[i].optimal);
      if (!solves(entries[i].board, r.moves) || !exact) {
        std::fprintf(stderr, "board %zu: %zu moves, wrong or not optimal (%d)\n", i, r.moves.size(),
                     entries[i].optimal);
        ++wrong;
      }
    }
  }
  const double n = static_cast<double>(entries.size());
  double total = 0;
  for (const double s : seconds) total += s;
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  std::printf(
      "%zu boards: mean nodes %.0f, mean length %.3f; ms per board: mean %.4f, median %.4f, "
      "max %.3f; %.2f M nodes/s; %d wrong\n",
      entries.size(), nodes / n, length / n, total / n * 1e3, sorted[sorted.size() / 2] * 1e3,
      sorted.back() * 1e3, nodes / total / 1e6, wrong);
  return wrong ? 1 : 0;
}
