// What a large search may spend: the compact layout's fixed figures, a wide board's figures
// within their budgets, and the refusal of a search no memory holds.
#include "src/solver/large/limits.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "src/common/system.h"
#include "src/solver/options.h"

namespace korvane::solver::large {
namespace {

TEST(Limits, CompactKeepsItsFigures) {
  EXPECT_EQ(compact_limits(2).table_log2, 22u);
  EXPECT_EQ(compact_limits(4).table_log2, 21u);
  EXPECT_EQ(compact_limits(7).beam_table_log2, 21u);
  EXPECT_EQ(compact_limits(2).beam_log2, 16u);
  EXPECT_EQ(compact_limits(2).poll_mask, 4095u);
}

WideSizes sizes(std::size_t side, std::size_t key_words, std::size_t node_bytes) {
  WideSizes s;
  s.rows = side;
  s.cols = side;
  s.key_words = key_words;
  s.cell_bytes = 2;
  s.entry_bytes = 8 * key_words + 8;
  s.node_bytes = node_bytes;
  s.candidate_bytes = 32;
  s.frame_bytes = 112;
  s.lower_bound = 1000;
  return s;
}

// The tables and beams stay within their shares, however large a board's keys and grids; the
// stop is polled sooner as nodes cost more, down to every node.
TEST(Limits, WideFiguresKeepWithinTheirBudgets) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const WideSizes small = sizes(20, 57, 3000), huge = sizes(1000, 333333, 11 * kMiB);
  for (const WideSizes& s : {small, huge}) {
    const Limits l = wide_limits(s);
    EXPECT_LE(s.entry_bytes << l.table_log2, 128 * kMiB) << s.rows;
    EXPECT_LE(s.entry_bytes << l.beam_table_log2, 64 * kMiB) << s.rows;
    EXPECT_LE((2 * s.node_bytes + 3 * s.candidate_bytes) << l.beam_log2, 128 * kMiB) << s.rows;
    EXPECT_EQ((l.poll_mask + 1) & l.poll_mask, 0u) << s.rows;  // a power of two less one
  }
  EXPECT_GE(wide_limits(small).table_log2, 16u);
  EXPECT_GT(wide_limits(small).poll_mask, 0u);
  EXPECT_EQ(wide_limits(huge).poll_mask, 0u);
}

TEST(Limits, RefusesASearchNoMemoryHolds) {
  if (common::available_memory() == 0) GTEST_SKIP() << "the system does not say its memory";
  for (const auto& [cols, board] :
       {std::pair<std::size_t, std::string>{3000, "side-3000"}, {20, "3000x20"}}) {
    WideSizes s = sizes(3000, 130000, 64 << 20);
    s.cols = cols;
    s.lower_bound = std::uint64_t{1} << 50;  // path frames of petabytes
    try {
      wide_limits(s);
      FAIL() << "not refused";
    } catch (const MemoryRefused& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("a search of a " + board + " board needs about ", 0), 0u) << text;
      EXPECT_NE(text.find(" MB of memory, "), std::string::npos) << text;
      EXPECT_EQ(text.substr(text.size() - 17), " MB are available") << text;
    }
  }
}

}  // namespace
}  // namespace korvane::solver::large
