// The environments' start boards, drawn by the common board rules on one-byte cells.
#include "src/gym/start_board.h"

#include <span>

#include "src/common/board_rules.h"

namespace korvane::gym {

bool solvable(std::size_t side, const std::uint8_t* cells) {
  return common::is_solvable(common::Shape{side, side},
                             std::span<const std::uint8_t>(cells, side * side));
}

void draw_uniform(std::size_t side, Rng& rng, std::uint8_t* cells) {
  const std::span<std::uint8_t> board(cells, side * side);
  do {
    common::draw_solvable(common::Shape{side, side}, rng, board);
  } while (common::is_goal(std::span<const std::uint8_t>(board)));
}

void draw_scrambled(std::size_t side, std::uint32_t moves, Rng& rng, std::uint8_t* cells) {
  common::scramble_walk(common::Shape{side, side}, moves, rng,
                        std::span<std::uint8_t>(cells, side * side));
}

}  // namespace korvane::gym
