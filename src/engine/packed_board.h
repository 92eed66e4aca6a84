// Small boards packed into one 64-bit word, for the engine's loops over many letters.
#ifndef KORVANE_ENGINE_PACKED_BOARD_H_
#define KORVANE_ENGINE_PACKED_BOARD_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "src/engine/game.h"

namespace korvane::engine {

// The board and goal of a game of side 1 to 4 whose cells all hold 0 to 15, as 4-bit cells:
// row r, column c at bits 16r+4c; the cells beyond the side hold 0xF and are never the blank.
// A move does what move_tile does on the grid, with all cells at once: the blank is found by
// testing every cell of the packed board for 0, the move is refused when the blank is at the
// letter's edge, and otherwise the neighbouring tile and the blank change places. A move has
// no branch and keeps the board in a register, so the loops of move_sequence and of the
// scramble run on it and write the board back when they are done.
class PackedBoard {
 public:
  // Nothing when the game does not fit: side 0 or above 4, a row of the wrong length, a cell
  // outside 0 to 15, or not exactly one blank on the board.
  static std::optional<PackedBoard> pack(const PuzzleCore& game) noexcept;

  // Writes the packed board back into game.board.
  // REQUIRES: this was packed from `game`.
  void unpack(PuzzleCore& game) const noexcept;

  // The packed board after the move of move_tile for the character `ch` on packed board `x`
  // (log aside). A value function, so that loops can keep the board in a register.
  std::uint64_t after_move(std::uint64_t x, unsigned char ch) const noexcept {
    const Step& step = (*steps_)[kStepOf[ch]];
    // Bit 4k of `blank` is set where cell k holds 0, and kept only where the letter's move is
    // allowed.
    const std::uint64_t blank = ~(x | x >> 1 | x >> 2 | x >> 3) & kLowBits & step.allowed;
    const std::uint64_t source = std::rotl(blank, step.to_source) * 0xF;  // its 4 bits
    return (x & ~source) | std::rotl(x & source, step.to_blank);
  }

  // The move of move_tile for `ch` (log aside): whether a tile moved. The board holds exactly
  // one blank, so it changes exactly when a tile moves.
  bool move(unsigned char ch) noexcept {
    const std::uint64_t before = board_;
    board_ = after_move(before, ch);
    return board_ != before;
  }

  std::uint64_t board() const noexcept { return board_; }
  void set_board(std::uint64_t board) noexcept { board_ = board; }
  std::uint64_t goal() const noexcept { return goal_; }
  bool solved() const noexcept { return board_ == goal_; }

 private:
  static constexpr std::uint64_t kLowBits = 0x1111'1111'1111'1111;

  // The index in the steps of each byte: a table rather than comparisons, which the compiler
  // may turn into branches that random letters mispredict.
  static constexpr std::array<std::uint8_t, 256> kStepOf = [] {
    std::array<std::uint8_t, 256> steps{};
    steps['U'] = 1;
    steps['D'] = 2;
    steps['L'] = 3;
    steps['R'] = 4;
    return steps;
  }();

 public:
  // One letter's move: the cells where the blank may be, and the rotations that carry the
  // blank's bit to its neighbour's and the neighbour's tile to the blank's cell.
  struct Step {
    std::uint64_t allowed;
    int to_source;
    int to_blank;
  };
  using Steps = std::array<Step, 5>;  // no move, "U", "D", "L", "R"

 private:
  PackedBoard(std::uint64_t board, std::uint64_t goal, std::uint64_t side,
              const Steps& steps) noexcept
      : board_(board), goal_(goal), side_(side), steps_(&steps) {}

  std::uint64_t board_;
  std::uint64_t goal_;
  std::uint64_t side_;
  const Steps* steps_;  // of this side, static
};

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_PACKED_BOARD_H_
