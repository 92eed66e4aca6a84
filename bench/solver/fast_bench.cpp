// The fast solver's figures: mean length against the Manhattan lower bound on uniformly random
// boards of square sides and of other shapes (rows x cols), letters per second, and a 1000x1000
// board streamed in bounded memory.
//
// Usage: fast_bench [boards per side]   (default 20)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "src/common/random.h"
#include "src/solver/board.h"
#include "src/solver/fast/solver.h"
#include "src/solver/small/distance_table.h"
#include "src/solver/solve.h"

namespace {

using korvane::solver::Board;

Board random_board(std::size_t side, std::uint64_t seed) {
  return korvane::solver::random_solvable_board(side, seed);
}

// A board of rows x cols drawn uniformly from the solvable ones: the tiles shuffled into an even
// permutation with the blank on its goal cell (every swap of two cells flips the parity), then
// the blank slid along its last row and up a column to a uniform cell, which keeps it solvable.
std::vector<std::uint32_t> random_cells(std::size_t rows, std::size_t cols, std::uint64_t seed) {
  const std::size_t n = rows * cols;
  std::vector<std::uint32_t> cells(n);
  for (std::size_t i = 0; i + 1 < n; ++i) cells[i] = static_cast<std::uint32_t>(i + 1);
  korvane::common::Rng rng(seed);
  bool odd = false;
  for (std::size_t i = n - 2; i > 0; --i) {
    const std::size_t j = rng.below(i + 1);
    odd ^= j != i;
    std::swap(cells[i], cells[j]);
  }
  if (odd) std::swap(cells[0], cells[1]);
  const std::size_t to = rng.below(n), r = to / cols, c = to % cols;
  std::size_t at = n - 1;
  for (; at % cols > c; --at) std::swap(cells[at], cells[at - 1]);
  for (; at / cols > r; at -= cols) std::swap(cells[at], cells[at - cols]);
  return cells;
}

std::uint64_t manhattan(std::size_t cols, const std::vector<std::uint32_t>& cells) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] == 0) continue;
    const std::size_t g = cells[i] - 1;
    sum += (i / cols > g / cols ? i / cols - g / cols : g / cols - i / cols) +
           (i % cols > g % cols ? i % cols - g % cols : g % cols - i % cols);
  }
  return sum;
}

std::uint64_t manhattan(const Board& b) {
  return manhattan(b.cols, b.cells);
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Letters only counted: what the solver itself costs.
std::uint64_t solve_counting(const Board& b, std::size_t chunk) {
  std::uint64_t seen = 0;
  korvane::solver::solve_fast(
      b, chunk,
      [&](std::string_view piece) {
        seen += piece.size();
        return true;
      },
      nullptr);
  return seen;
}

// The same on a board of rows x cols, by the fast solver itself.
std::uint64_t solve_counting(std::size_t rows, std::size_t cols,
                             const std::vector<std::uint32_t>& cells, std::size_t chunk) {
  std::uint64_t seen = 0;
  korvane::solver::fast::solve(
      rows, cols, cells, chunk,
      [&](std::string_view piece) {
        seen += piece.size();
        return true;
      },
      nullptr, korvane::solver::small::table_moves);
  return seen;
}

}  // namespace

int main(int argc, char** argv) {
  const int boards = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured
  // The 3x3 that ends every solution is searched with a table built on first use: built here.
  solve_counting(random_board(4, 0), 64);
  std::printf("%-6s %8s %14s %14s %10s %10s %12s\n", "side", "boards", "mean moves",
              "mean manhattan", "ratio", "worst", "Mmoves/s");
  for (std::size_t side : {16u, 32u, 100u}) {
    double moves = 0, lower = 0, worst = 0, secs = 0;
    for (int i = 0; i < boards; ++i) {
      const Board b = random_board(side, 7919 * side + i);
      const auto t0 = std::chrono::steady_clock::now();
      const std::uint64_t m = solve_counting(b, 1 << 16);
      secs += seconds_since(t0);
      const std::uint64_t h = manhattan(b);
      moves += static_cast<double>(m);
      lower += static_cast<double>(h);
      worst = std::max(worst, static_cast<double>(m) / static_cast<double>(h));
    }
    std::printf("%-6zu %8d %14.0f %14.0f %10.3f %10.3f %12.1f\n", side, boards, moves / boards,
                lower / boards, moves / lower, worst, moves / secs / 1e6);
  }

  std::printf("\n%-8s %8s %14s %14s %10s %10s %12s\n", "shape", "boards", "mean moves",
              "mean manhattan", "ratio", "worst", "Mmoves/s");
  const std::size_t shapes[][2] = {{16, 64}, {64, 16}, {100, 300}};
  for (const auto& [rows, cols] : shapes) {
    double moves = 0, lower = 0, worst = 0, secs = 0;
    for (int i = 0; i < boards; ++i) {
      const std::vector<std::uint32_t> cells = random_cells(rows, cols, 7919 * rows + cols + i);
      const auto t0 = std::chrono::steady_clock::now();
      const std::uint64_t m = solve_counting(rows, cols, cells, 1 << 16);
      secs += seconds_since(t0);
      const std::uint64_t h = manhattan(cols, cells);
      moves += static_cast<double>(m);
      lower += static_cast<double>(h);
      worst = std::max(worst, static_cast<double>(m) / static_cast<double>(h));
    }
    char shape[32];
    std::snprintf(shape, sizeof shape, "%zux%zu", rows, cols);
    std::printf("%-8s %8d %14.0f %14.0f %10.3f %10.3f %12.1f\n", shape, boards, moves / boards,
                lower / boards, moves / lower, worst, moves / secs / 1e6);
  }
  std::printf("\n");

  {
    const Board b = random_board(100, 1);
    double best = 1e9;
    std::uint64_t m = 0;
    for (int i = 0; i < 10; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      m = solve_counting(b, 1 << 16);
      best = std::min(best, seconds_since(t0));
    }
    std::printf("100x100: %llu moves in %.4f s (best of 10), %.1f M moves/s\n",
                static_cast<unsigned long long>(m), best, static_cast<double>(m) / best / 1e6);
  }

  {
    const Board b = random_board(1000, 2);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t m = solve_counting(b, 1 << 16);
    const double s = seconds_since(t0);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf(
        "1000x1000 streamed: %llu moves in %.2f s, %.1f M moves/s, %.3f x Manhattan, "
        "peak resident %.1f MiB (board itself %.1f MiB as cells)\n",
        static_cast<unsigned long long>(m), s, static_cast<double>(m) / s / 1e6,
        static_cast<double>(m) / static_cast<double>(manhattan(b)), after.ru_maxrss / 1024.0,
        b.cells.size() * 4 / 1048576.0);
  }
  return 0;
}
