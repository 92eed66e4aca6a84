// The figures of one large search: fixed for the compact layout, from memory for a wide one.
#include "src/solver/large/limits.h"

#include <algorithm>
#include <string>

#include "src/common/system.h"
#include "src/solver/options.h"

namespace korvane::solver::large {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// A wide search's shares: its iterations' table, a beam's table, a beam's boards.
constexpr std::uint64_t kTableBudget = 128 * kMiB;
constexpr std::uint64_t kBeamTableBudget = 64 * kMiB;
constexpr std::uint64_t kBeamBudget = 128 * kMiB;
// Work between two polls of the stop, in units of a cell or key word touched per node: about
// what a compact search does in 4096 nodes.
constexpr std::uint64_t kPollWork = std::uint64_t{1} << 16;

// The largest k <= most with 2^k x bytes <= budget (0 when even one is more).
unsigned log2_within(std::uint64_t budget, std::uint64_t bytes, unsigned most) {
  unsigned k = 0;
  while (k < most && (bytes << (k + 1)) <= budget) ++k;
  return k;
}

}  // namespace

Limits compact_limits(unsigned key_words) {
  Limits l;
  if (key_words > 2) l.table_log2 = 21;
  return l;
}

Limits wide_limits(const WideSizes& s) {
  const std::uint64_t cells = std::uint64_t{s.rows} * s.cols;
  // Geometry (9 cells a cell), the key packer's places (5 bytes), the grids of the search and
  // of a beam's start; two keys; two beam boards and their candidates; a table set each (two
  // entries); the path's frames, whose vector doubles, for a depth of the lower bound.
  const long double need = (long double)cells * (11.0L * s.cell_bytes + 5) +
                           2.0L * s.key_words * 8 + 2.0L * s.node_bytes + 3.0L * s.candidate_bytes +
                           4.0L * s.entry_bytes + 2.0L * (long double)s.lower_bound * s.frame_bytes;
  const std::uint64_t available = common::available_memory();
  if (available != 0 && need > (long double)available) {
    const std::string board = s.rows == s.cols
                                  ? "side-" + std::to_string(s.rows)
                                  : std::to_string(s.rows) + "x" + std::to_string(s.cols);
    throw MemoryRefused("a search of a " + board + " board needs about " +
                        std::to_string((std::uint64_t)(need / kMiB) + 1) + " MB of memory, " +
                        std::to_string(available / kMiB) + " MB are available");
  }
  // Each share at most an eighth of what is available.
  const auto share = [&](std::uint64_t budget) {
    return available != 0 ? std::min(budget, available / 8) : budget;
  };
  Limits l;
  l.table_log2 = std::max(1u, log2_within(share(kTableBudget), s.entry_bytes, 22));
  l.beam_table_log2 = std::max(1u, log2_within(share(kBeamTableBudget), s.entry_bytes, 21));
  l.beam_log2 = log2_within(share(kBeamBudget), 2 * s.node_bytes + 3 * s.candidate_bytes, 16);
  // A node touches the longest line and the key.
  const std::uint64_t per_node = std::max<std::uint64_t>(1, std::max(s.rows, s.cols) + s.key_words);
  std::uint64_t between = 1;
  while (between * 2 * per_node <= kPollWork) between *= 2;
  l.poll_mask = between - 1;
  return l;
}

}  // namespace korvane::solver::large
