// The 4x4 pattern sets' incremental lookup against the same value worked out from scratch.
#include <gtest/gtest.h>

#include "src/solver/board.h"
#include "src/solver/small/packed_board.h"
#include "src/solver/small/pattern_builder.h"
#include "src/solver/small/pattern_policy.h"
#include "tests/common/puzzle.h"

namespace korvane::solver::small {
namespace {

// Moves played one after another from random boards: every table's cost kept up to date move by
// move (ranks, the tiles' cells and Manhattan distances, the blank's region), on the board and
// on its reflection, must equal its cost on the board it reaches, and the goal's value is 0.
TEST(PatternPolicy, KeepsTheValueOfEveryBoardAlongAWalk) {
  const PatternSet set = build_pattern_set(Heuristic::pdb_555, {});
  const PatternPolicy policy(set);
  EXPECT_EQ(PatternPolicy::value(policy.init(kGeometry<4>.goal)), 0u);
  korvane::testing::TestRandom rng(3);
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    std::uint64_t word = pack(random_solvable_board(4, seed));
    unsigned blank = blank_cell(word, 16), previous = 4;
    PatternPolicy::State state = policy.init(word);
    for (int step = 0; step < 200; ++step) {
      const MoveList& moves = kGeometry<4>.moves[blank][previous];
      const unsigned i = rng.below(moves.count);
      const unsigned to = moves.to[i];
      const std::uint64_t next = slide(word, blank, to);
      PatternPolicy::Pending pending;
      policy.begin(state, word, next, cell_value(word, to), to, blank, moves.direction[i], pending);
      state = policy.finish(pending);
      word = next;
      blank = to;
      previous = moves.direction[i];
      const PatternPolicy::State fresh = policy.init(word);
      for (unsigned k = 0; k < 2; ++k) {
        for (unsigned t = 0; t < set.tables.size(); ++t) {
          ASSERT_EQ(state.side[k].value[t], fresh.side[k].value[t])
              << "seed " << seed << " step " << step << " side " << k << " table " << t;
        }
        ASSERT_EQ(state.side[k].sum, fresh.side[k].sum);
      }
    }
  }
}

}  // namespace
}  // namespace korvane::solver::small
