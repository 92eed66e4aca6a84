// The environments' start boards, drawn by the common board rules on one-byte cells.
#include "src/gym/start_board.h"

#include <algorithm>

#include "src/common/board_rules.h"

namespace korvane::gym {

namespace {

// Wraps the caller's raw cell pointer in a span of shape.cells() bytes and leaves the drawing and
// the solvability test to the common board rules. The goal test here serves the uniform draw
// alone; an empty goal goes to the standard rule, since comparing against zero cells would never
// match.
bool at_goal(Goal goal, std::span<const std::uint8_t> board) {
  return goal.empty() ? common::is_goal(board) : std::ranges::equal(board, goal);
}

}  // namespace

bool solvable(common::Shape shape, Goal goal, const std::uint8_t* cells) {
  return common::solvable_between(shape, std::span<const std::uint8_t>(cells, shape.cells()), goal);
}

void draw_uniform(common::Shape shape, Goal goal, Rng& rng, std::uint8_t* cells) {
  const std::span<std::uint8_t> board(cells, shape.cells());
  // Refusing only the goal leaves the other boards equally likely. Each retry draws on from rng,
  // so one call may use up several draws.
  do {
    common::draw_solvable(shape, rng, board, goal);
  } while (at_goal(goal, board));
}

void draw_scrambled(common::Shape shape, Goal goal, std::uint32_t moves, Rng& rng,
                    std::uint8_t* cells) {
  common::scramble_walk(shape, moves, rng, std::span<std::uint8_t>(cells, shape.cells()), goal);
}

}  // namespace korvane::gym
