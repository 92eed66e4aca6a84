// Benchmark of the optimal search on rectangles: per shape, the build of its pattern set (entries,
// seconds), then the mean and largest milliseconds, nodes and length of optimal searches over
// uniformly random solvable boards (common::draw_solvable, seeds 1, 2, ...) with its tables
// (heuristic pdb) and with linear conflicts alone, each search on one thread, as a markdown
// table.
//
//   shapes_bench [--boards N] [--conflict-boards N] [--time-limit SECONDS] [ROWSxCOLS ...]
//
// Default: 1000 boards with tables and 100 with linear conflicts on 2x5 to 2x8, 5x2 to 8x2, 3x4,
// 4x3, 3x5 and 5x3; 100 and 10 on 4x5 and 5x4 (named ones take the first counts); 60 s a search
// (a search stopped counts the limit and is not in the means of nodes and length).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "src/common/board_rules.h"
#include "src/common/random.h"
#include "src/common/shape.h"
#include "src/solver/large/pattern_builder.h"
#include "src/solver/large/pattern_set.h"
#include "src/solver/large/search.h"
#include "src/solver/stop_control.h"

namespace {

namespace large = korvane::solver::large;
using korvane::common::Shape;
using Clock = std::chrono::steady_clock;

struct Row {
  Shape shape;
  std::size_t boards, conflict_boards;
};

struct Figures {
  std::size_t solved = 0, boards = 0;
  double ms = 0, max_ms = 0, nodes = 0, length = 0;
};

Figures run(Shape shape, std::size_t boards, korvane::solver::Heuristic h,
            const large::PatternSet* set, double time_limit) {
  Figures f;
  f.boards = boards;
  std::vector<std::uint32_t> cells(shape.cells());
  for (std::size_t i = 0; i < boards; ++i) {
    korvane::common::Rng rng(i + 1);
    korvane::common::draw_solvable(shape, rng, std::span<std::uint32_t>(cells));
    const korvane::solver::StopControl stop(nullptr, time_limit);
    const auto t0 = Clock::now();
    double ms = time_limit * 1e3;
    try {
      const korvane::solver::SearchResult r = large::search({shape, cells, {}}, h, 1.0, stop, set);
      ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      f.nodes += double(r.nodes);
      f.length += double(r.moves.size());
      ++f.solved;
    } catch (const korvane::solver::Stopped&) {
    }
    f.ms += ms;
    f.max_ms = std::max(f.max_ms, ms);
  }
  return f;
}

void print(Shape shape, const char* heuristic, const Figures& f) {
  const double n = f.boards ? double(f.boards) : 1.0, k = f.solved ? double(f.solved) : 1.0;
  std::printf("| %zux%zu | %s | %zu/%zu | %.4f | %.3f | %.0f | %.2f |\n", shape.rows, shape.cols,
              heuristic, f.solved, f.boards, f.ms / n, f.max_ms, f.nodes / k, f.length / k);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t boards = 0, conflict_boards = 0;
  double time_limit = 60;
  std::vector<Shape> named;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--boards") && i + 1 < argc) {
      boards = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--conflict-boards") && i + 1 < argc) {
      conflict_boards = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--time-limit") && i + 1 < argc) {
      time_limit = std::strtod(argv[++i], nullptr);
    } else {
      char* end = nullptr;
      const std::size_t rows = std::strtoull(argv[i], &end, 10);
      const std::size_t cols = *end == 'x' ? std::strtoull(end + 1, nullptr, 10) : 0;
      if (rows == 0 || cols == 0 || !large::has_pattern_set({rows, cols})) {
        std::fprintf(stderr,
                     "usage: %s [--boards N] [--conflict-boards N] [--time-limit S] "
                     "[ROWSxCOLS with pattern tables ...]\n",
                     argv[0]);
        return 2;
      }
      named.push_back({rows, cols});
    }
  }
  std::vector<Row> rows;
  if (named.empty()) {
    for (std::size_t n = 5; n <= 8; ++n) rows.push_back({{2, n}, 1000, 100});
    for (std::size_t n = 5; n <= 8; ++n) rows.push_back({{n, 2}, 1000, 100});
    for (const Shape s : {Shape{3, 4}, {4, 3}, {3, 5}, {5, 3}}) rows.push_back({s, 1000, 100});
    for (const Shape s : {Shape{4, 5}, {5, 4}}) rows.push_back({s, 100, 10});
  } else {
    for (const Shape s : named) rows.push_back({s, 1000, 100});
  }
  for (Row& r : rows) {
    if (boards) r.boards = boards;
    if (conflict_boards) r.conflict_boards = conflict_boards;
  }

  std::printf("| shape | tables | entries | build (s) |\n|---|---|---|---|\n");
  std::vector<std::shared_ptr<const large::PatternSet>> sets;
  for (const Row& r : rows) {
    const auto t0 = Clock::now();
    sets.push_back(large::build_pattern_set(r.shape, large::SetSize::small, {}));
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::string split;
    const large::PatternSet& set = *sets.back();
    for (std::size_t p = 0; p < set.tiles.size(); ++p) {
      if (!split.empty()) split += p == set.split_at ? " + " : "-";
      split += std::to_string(set.tiles[p].size());
    }
    std::printf(
        "| %zux%zu | %s | %llu | %.3f |\n", r.shape.rows, r.shape.cols, split.c_str(),
        static_cast<unsigned long long>(large::pattern_set_entries(r.shape, large::SetSize::small)),
        s);
  }
  std::printf("\nOptimal searches on uniformly random boards, seeds 1 to N, time limit %.0f s\n\n",
              time_limit);
  std::printf(
      "| shape | heuristic | solved | mean ms | max ms | mean nodes | mean length |\n"
      "|---|---|---|---|---|---|---|\n");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    print(r.shape, "pdb",
          run(r.shape, r.boards, korvane::solver::Heuristic::pdb, sets[i].get(), time_limit));
    print(r.shape, "linear_conflict",
          run(r.shape, r.conflict_boards, korvane::solver::Heuristic::linear_conflict, nullptr,
              time_limit));
  }
  return 0;
}
