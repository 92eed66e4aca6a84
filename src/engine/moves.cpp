// Moving the blank, applying a text of letters, and the solved check: the rules, and the
// choice among their roads (the packed board, the 4x4 vector move, the general move). The
// vector kernels are in src/engine/vector_kernels.h.
#include "src/engine/moves.h"

#include <algorithm>
#include <array>

#include "src/engine/packed_board.h"
#include "src/engine/upper.h"
#include "src/engine/utf8.h"
#include "src/engine/vector_kernels.h"

namespace korvane::engine {
namespace {

struct Offset {
  std::int32_t row;
  std::int32_t col;
};

struct Position {
  std::uint64_t row;
  std::uint64_t col;
};

// The first cell holding 0, scanning row by row from the top left.
Position find_blank(const Grid& board) {
  for (std::size_t r = 0; r < board.size(); ++r) {
    const Row& row = board[r];
    const std::size_t c = find_zero(row.data(), row.size());
    if (c != row.size()) return {r, c};
  }
  raise_fault("the board holds no blank");
}

// The offsets of "U", "D", "L" and "R"; {0, 0} for every other character. Computed without
// branches: the letters of a random text would mispredict a switch.
constexpr Offset offset_of(char32_t ch) noexcept {
  return {static_cast<std::int32_t>(ch == U'D') - static_cast<std::int32_t>(ch == U'U'),
          static_cast<std::int32_t>(ch == U'R') - static_cast<std::int32_t>(ch == U'L')};
}

}  // namespace

bool move_tile_step(PuzzleCore& game, char32_t ch) {
  if (ch < 0x80) {
    game.cmds.push_back(static_cast<char>(ch));
  } else {
    append_utf8(game.cmds, ch);
  }
#if defined(__SSE2__)
  Grid& board = game.board;
  if (game.mode == 4 && board.size() == 4) {
    const std::array<Cell*, 4> rows = {row_at(board, 0).data(), row_at(board, 1).data(),
                                       row_at(board, 2).data(), row_at(board, 3).data()};
    // One test for all four lengths: the vector loads cover exactly four cells.
    if (((board[0].size() ^ 4) | (board[1].size() ^ 4) | (board[2].size() ^ 4) |
         (board[3].size() ^ 4)) == 0) [[likely]] {
      return move_tile_4x4(rows, ch);
    }
  }
#endif
  const Position blank = find_blank(game.board);
  const Offset offset = offset_of(ch);
  if ((offset.row | offset.col) == 0) return false;  // no direction letter
  // The neighbour in the letter's direction, modulo 2^64: off the board (refused at an edge)
  // exactly when a coordinate reaches mode, because 0-1 wraps to 2^64-1 and mode < 2^61.
  const std::uint64_t src_row = blank.row + static_cast<std::uint64_t>(std::int64_t{offset.row});
  const std::uint64_t src_col = blank.col + static_cast<std::uint64_t>(std::int64_t{offset.col});
  const bool refused = (src_row >= game.mode) | (src_col >= game.mode);
  // A refused move "swaps" the blank with itself, so random letters cost no mispredicted
  // branch; the checked access still guards every index.
  Row& source_row = row_at(game.board, refused ? blank.row : src_row);
  Cell& source = cell_at(source_row, refused ? blank.col : src_col);
  Cell& hole = cell_at(row_at(game.board, blank.row), blank.col);
  const Cell tile = source;
  source = 0;
  hole = tile;
  return !refused;
}

namespace {

// move_sequence's steps for the ASCII characters from `pos` on, up to the first non-ASCII one
// or the first solved state; advances `pos` past those applied and tells whether the board
// became solved. Runs on the packed board when the game fits one.
bool apply_ascii(PuzzleCore& game, std::string_view text, std::size_t& pos) {
  std::optional<PackedBoard> packed = PackedBoard::pack(game);
  if (!packed) {
    for (; pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80; ++pos) {
      move_tile_step(game, ascii_upper(static_cast<unsigned char>(text[pos])));
      if (is_solved(game)) {
        ++pos;
        return true;
      }
    }
    return false;
  }
  // The log grows by chunks, doubling up to 4 KiB, each cut to the letters applied: a text
  // that solves the board early costs little, a long one little per letter. The board stays
  // in a register (a local that no store can alias).
  std::string& cmds = game.cmds;
  const std::uint64_t goal = packed->goal();
  std::uint64_t board = packed->board();
  // Writes the board back on every way out, so that a log chunk that cannot be allocated
  // (std::bad_alloc) leaves the board matching the letters already logged.
  struct WriteBack {
    PackedBoard& packed;
    const std::uint64_t& board;
    PuzzleCore& game;
    ~WriteBack() {
      packed.set_board(board);
      packed.unpack(game);
    }
  } write_back{*packed, board, game};
  std::size_t chunk = 64;
  bool solved = false;
  bool more = true;
  while (more && pos < text.size()) {
    const std::size_t limit = std::min(chunk, text.size() - pos);
    chunk = std::min<std::size_t>(chunk * 2, 4096);
    const std::size_t base = cmds.size();
    cmds.resize(base + limit);
    char* const log = cmds.data() + base;
    const char* const letters = text.data() + pos;
    std::size_t applied = 0;
    while (applied < limit) {
      const auto byte = static_cast<unsigned char>(letters[applied]);
      if (byte >= 0x80) {
        more = false;  // the caller takes the non-ASCII character
        break;
      }
      const auto upper = static_cast<unsigned char>(ascii_upper(byte));
      log[applied++] = static_cast<char>(upper);
      board = packed->after_move(board, upper);
      if (board == goal) {
        solved = true;
        more = false;
        break;
      }
    }
    cmds.resize(base + applied);
    pos += applied;
  }
  return solved;
}

}  // namespace

bool move_sequence(PuzzleCore& game, std::string_view utf8) {
  if (game.cmds.capacity() / 4 > utf8.size() + 4096) {
    // Give back the buffer of a much longer earlier text instead of keeping it for good.
    std::string().swap(game.cmds);
  }
  game.cmds.clear();
  // Room for the text up to 64 KiB; a longer one grows the log as it goes, so that a text
  // that solves the board early costs no allocation of its full length.
  game.cmds.reserve(std::min<std::size_t>(utf8.size(), std::size_t{1} << 16));
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      if (apply_ascii(game, utf8, pos)) return true;
      continue;
    }
    const UpperCase upper = to_upper(decode_utf8(utf8, pos));
    for (std::size_t i = 0; i < upper.size; ++i) {
      move_tile_step(game, upper.cps[i]);
      if (is_solved(game)) return true;
    }
  }
  return false;
}

void move_tiles(PuzzleCore& game, std::string_view letters) {
  if (std::optional<PackedBoard> packed = PackedBoard::pack(game)) {
    game.cmds.append(letters);  // the log comes first, as in move_tile; it may throw
    std::uint64_t board = packed->board();
    for (const char letter : letters) {
      board = packed->after_move(board, static_cast<unsigned char>(letter));
    }
    packed->set_board(board);
    packed->unpack(game);
    return;
  }
  for (const char letter : letters) move_tile_step(game, static_cast<unsigned char>(letter));
}

bool is_solved(const PuzzleCore& game) {
  const Grid& board = game.board;
  const Grid& goal = game.goal;
  if (board.size() != goal.size()) return false;
  for (std::size_t r = 0; r < board.size(); ++r) {
    const Row& b = board[r];
    const Row& g = goal[r];
    if (b.size() != g.size() || !equal_cells(b.data(), g.data(), b.size())) return false;
  }
  return true;
}

}  // namespace korvane::engine
