/*
 * Checks is_solvable on hand-written boards of sides 1 to 4, listed row by row with 0 as the
 * blank, against the answer stored beside each board.
 */
#include "src/solver/board.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::solver {
namespace {

struct ParityCase {
  std::string name;
  Board board;
  bool solvable;
};

class Parity : public testing::TestWithParam<ParityCase> {};

TEST_P(Parity, MatchesTheRule) {
  EXPECT_EQ(is_solvable(GetParam().board), GetParam().solvable);
}

// A board is solvable when its permutation and the blank's distance from the last cell have the
// same parity: side2_blank_up is one swap with the blank 1 away, side2_swapped is one swap with
// the blank at home.
INSTANTIATE_TEST_SUITE_P(
    Boards, Parity,
    testing::Values(
        ParityCase{"side1", {1, {0}}, true}, ParityCase{"side2_goal", {2, {1, 2, 3, 0}}, true},
        ParityCase{"side2_blank_up", {2, {1, 0, 3, 2}}, true},
        ParityCase{"side2_swapped", {2, {2, 1, 3, 0}}, false},
        ParityCase{"side3_goal", {3, {1, 2, 3, 4, 5, 6, 7, 8, 0}}, true},
        ParityCase{"side3_87", {3, {1, 2, 3, 4, 5, 6, 8, 7, 0}}, false},
        ParityCase{"side3_blank_centre", {3, {1, 2, 3, 4, 0, 6, 7, 5, 8}}, true},
        ParityCase{
            "side4_1514", {4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 0}}, false},
        ParityCase{
            "side4_blank_up", {4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 13, 14, 15, 12}}, true}),
    [](const testing::TestParamInfo<ParityCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane::solver
