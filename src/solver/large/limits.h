// What one large search may spend: the sizes of its transposition tables, the widest beam, how
// many nodes it expands between two looks at its stop, and the memory it must have before it
// starts. The compact layout (up to 64 cells) keeps the fixed figures it is tuned on; a wide
// board gets figures from its shape, its key and the memory of its boards, so that every
// allocation of the search stays within a few hundred megabytes (or an eighth of the memory the
// system has available, when less) and a board of any shape is polled as often in time.
//
// Contract: wide_limits() throws MemoryRefused (options.h) when even the smallest working set
// (geometry, boards, keys, one beam node a depth, path frames for the board's lower bound) is
// more than the memory the system reports available; it checks nothing when the system does not
// say. Nothing else here throws.
#ifndef KORVANE_SOLVER_LARGE_LIMITS_H_
#define KORVANE_SOLVER_LARGE_LIMITS_H_

#include <cstddef>
#include <cstdint>

namespace korvane::solver::large {

// The compact layout polls every 4096 expansions; a constant there, as the search is tuned.
inline constexpr std::uint64_t kCompactPollMask = 4095;

struct Limits {
  unsigned table_log2 = 22;                    // the iterations' table: at most 2^this entries
  unsigned beam_table_log2 = 21;               // a beam's table
  unsigned beam_log2 = 16;                     // the widest beam: 2^this boards a depth
  std::uint64_t poll_mask = kCompactPollMask;  // stop polled every poll_mask + 1 expansions
};

// The compact layout's: a table of 2^22 entries for keys of up to 2 words, 2^21 above.
Limits compact_limits(unsigned key_words);

// What a wide search needs per board and per step, in bytes.
struct WideSizes {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::size_t key_words = 0;
  std::size_t cell_bytes = 0;   // of a cell in the layout
  std::size_t entry_bytes = 0;  // of a transposition-table entry
  std::size_t node_bytes = 0;   // of a beam's board: its grid, heuristic and key
  std::size_t candidate_bytes = 0;
  std::size_t frame_bytes = 0;    // of one depth of the depth-first path
  std::uint64_t lower_bound = 0;  // of the board: the path's depth at least
};

Limits wide_limits(const WideSizes& sizes);

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_LIMITS_H_
