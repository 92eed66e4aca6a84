// The fast solver's solution as one str, under a time limit; refused up front when too large.
#include "src/solver_binding/fast_text.h"

#include <Python.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "src/solver/solve.h"
#include "src/solver_binding/errors.h"

namespace korvane::solver_binding {
namespace {

// Pieces asked of the fast solver; also how often the clock is read.
constexpr std::size_t kPiece = std::size_t{1} << 16;
// Reserved up front at most; the text grows by doubling past it.
constexpr std::size_t kReserve = std::size_t{1} << 24;

std::uint64_t physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return std::uint64_t{1} << 32;  // unknown: assume 4 GiB
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

}  // namespace

std::uint64_t text_limit() {
  // A quarter of physical memory, capped at the longest length a Python str can have; 16 GiB gives
  // 4 GiB on a 64-bit system.
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(PY_SSIZE_T_MAX), physical_memory() / 4);
}

void require_text_fits(std::uint64_t letters, const std::string& what) {
  const std::uint64_t limit = text_limit();
  // `letters` is an upper bound, so a board whose actual solution would fit can still be refused.
  if (letters <= limit) return;
  throw InputError::memory_error(what + " can have up to " + std::to_string(letters) +
                                 " moves, more than one str may hold here (" +
                                 std::to_string(limit) +
                                 " letters); iter_solve(board) streams it in chunks");
}

std::string solve_fast_text(const solver::Board& board, const solver::Board& goal,
                            double time_limit, const std::atomic<bool>& cancel) {
  using Clock = std::chrono::steady_clock;
  const double seconds = solver::effective_time_limit(time_limit);
  const bool limited = seconds > 0;
  const auto deadline = limited ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds))
                                : Clock::time_point::max();
  std::string text;
  text.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(solver::fast_length_bound(board.rows, board.cols, goal), kReserve)));
  solver::solve_fast(
      board, goal, kPiece,
      [&](std::string_view piece) {
        if (limited && Clock::now() >= deadline) {
          throw solver::Stopped(solver::Stopped::Why::time_limit, "time limit");
        }
        text.append(piece);
        return true;
      },
      &cancel);
  if (cancel.load()) throw solver::Stopped(solver::Stopped::Why::cancelled, "cancelled");
  return text;
}

}  // namespace korvane::solver_binding
