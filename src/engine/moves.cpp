// Moving the blank, applying a text of letters, and the solved check.
#include "src/engine/moves.h"

#include <algorithm>

#include "src/engine/upper.h"
#include "src/engine/utf8.h"

namespace korvane::engine {
namespace {

struct Position {
  std::uint64_t row;
  std::uint64_t col;
};

// The first cell holding 0, scanning row by row from the top left.
Position find_blank(const Grid& board) {
  for (std::size_t r = 0; r < board.size(); ++r) {
    const Row& row = board[r];
    auto it = std::find(row.begin(), row.end(), Cell{0});
    if (it != row.end()) return {r, static_cast<std::uint64_t>(it - row.begin())};
  }
  raise_fault("the board holds no blank");
}

}  // namespace

std::optional<Offset> direction_offsets(char32_t ch) noexcept {
  switch (ch) {
    case U'U':
      return Offset{-1, 0};
    case U'D':
      return Offset{1, 0};
    case U'L':
      return Offset{0, -1};
    case U'R':
      return Offset{0, 1};
    default:
      return std::nullopt;
  }
}

std::optional<char32_t> move_tile(PuzzleCore& game, char32_t ch) {
  append_utf8(game.cmds, ch);
  const Position blank = find_blank(game.board);
  const std::uint64_t last = game.mode - 1;
  if ((ch == U'U' && blank.row == 0) || (ch == U'D' && blank.row == last) ||
      (ch == U'L' && blank.col == 0) || (ch == U'R' && blank.col == last)) {
    return std::nullopt;
  }
  const std::optional<Offset> offset = direction_offsets(ch);
  if (!offset) return std::nullopt;
  // Offsets are -1, 0 or +1; adding them modulo 2^64 steps to the neighbour, which the edge
  // checks above keep inside the board (and the checked access would catch if not).
  const std::uint64_t src_row = blank.row + static_cast<std::uint64_t>(std::int64_t{offset->row});
  const std::uint64_t src_col = blank.col + static_cast<std::uint64_t>(std::int64_t{offset->col});
  Cell& source = cell_at(row_at(game.board, src_row), src_col);
  Cell& hole = cell_at(row_at(game.board, blank.row), blank.col);
  hole = source;
  source = 0;
  return ch;
}

bool move_sequence(PuzzleCore& game, std::string_view utf8) {
  game.cmds.clear();
  game.cmds.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const UpperCase upper = to_upper(decode_utf8(utf8, pos));
    for (std::size_t i = 0; i < upper.size; ++i) {
      move_tile(game, upper.cps[i]);
      if (is_solved(game)) return true;
    }
  }
  return false;
}

bool is_solved(const PuzzleCore& game) {
  // Row-wise comparison of contiguous int rows compiles to memcmp; stops at the first
  // differing row, and within it at the first differing bytes.
  return game.board == game.goal;
}

}  // namespace korvane::engine
