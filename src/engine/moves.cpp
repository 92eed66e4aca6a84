// Moving the blank, applying a text of letters, and the solved check.
#include "src/engine/moves.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "src/engine/packed_board.h"
#include "src/engine/upper.h"
#include "src/engine/utf8.h"

namespace korvane::engine {
namespace {

struct Position {
  std::uint64_t row;
  std::uint64_t col;
};

// Index of the first 0 in cells[0, n), or n. On x86-64 sixteen cells are tested per step with
// SSE2 (part of the base instruction set), which makes large boards several times faster to
// scan than a cell-by-cell loop.
std::size_t find_zero(const Cell* cells, std::size_t n) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const auto* p = reinterpret_cast<const __m128i*>(cells + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p), zero),
                                                  _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), zero)),
                                     _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), zero),
                                                  _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), zero)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 4 <= n; i += 4) {
    const int mask = _mm_movemask_epi8(
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i)), zero));
    if (mask != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 4;
    }
  }
#endif
  for (; i < n; ++i) {
    if (cells[i] == 0) return i;
  }
  return n;
}

// Whether a[0, n) equals b[0, n): short rows four cells per step on x86-64 (no call), long
// ones through the C library's wide-vector memcmp.
bool equal_cells(const Cell* a, const Cell* b, std::size_t n) noexcept {
  if (n >= 64) return std::memcmp(a, b, n * sizeof(Cell)) == 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) != 0xFFFF) return false;
  }
#endif
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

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

// The upper case of an ASCII character: a-z to A-Z, everything else unchanged.
constexpr char32_t ascii_upper(unsigned char byte) noexcept {
  return byte - (static_cast<unsigned>(byte - 'a') < 26u ? 0x20 : 0);
}

#if defined(__SSE2__)
// One letter's move on a board of side 4: the cells (bit 4r+c) where the blank is refused, and
// how far the source cell lies from the blank in row-major order. No letter: no delta.
struct Step4x4 {
  std::uint16_t refused;
  std::int8_t delta;
};
constexpr std::array<Step4x4, 128> kSteps4x4 = [] {
  std::array<Step4x4, 128> steps{};
  steps['U'] = {0x000F, -4};
  steps['D'] = {0xF000, 4};
  steps['L'] = {0x1111, -1};
  steps['R'] = {0x8888, 1};
  return steps;
}();

// move_tile's steps after the log on a game of side 4 whose rows all hold four cells. The
// blank is the lowest set bit of the mask of all sixteen cells tested for 0 at once: still the
// first 0 in row-major order, but with no branch that depends on where it lies (a single move
// from Python finds the branch predictor cold); the refusal and the move take none either.
bool move_tile_4x4(const std::array<Cell*, 4>& rows, char32_t ch) {
  const __m128i zero = _mm_setzero_si128();
  const auto zeros = [&](std::size_t r) {
    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r])), zero);
  };
  // Each all-ones 32-bit lane of a comparison narrows to an all-ones byte, in cell order.
  const __m128i bytes =
      _mm_packs_epi16(_mm_packs_epi32(zeros(0), zeros(1)), _mm_packs_epi32(zeros(2), zeros(3)));
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(bytes));
  if (mask == 0) [[unlikely]]
    raise_fault("the board holds no blank");
  if (ch >= kSteps4x4.size()) return false;  // no direction letter
  const Step4x4 step = kSteps4x4[ch];
  if (step.delta == 0) return false;  // no direction letter
  const bool refused = (mask & (0u - mask) & step.refused) != 0;
  const auto hole = static_cast<std::uint32_t>(__builtin_ctz(mask));
  // A refused move takes its tile from the blank itself: 0 into the blank, nothing changes.
  const std::uint32_t source = refused ? hole : hole + static_cast<std::uint32_t>(step.delta);
  check_index(16, source);
  Cell& from = rows[source / 4][source % 4];
  Cell& to = rows[hole / 4][hole % 4];
  const Cell tile = from;
  from = 0;
  to = tile;
  return !refused;
}
#endif

}  // namespace

std::optional<Offset> direction_offsets(char32_t ch) noexcept {
  const Offset offset = offset_of(ch);
  if (offset.row == 0 && offset.col == 0) return std::nullopt;
  return offset;
}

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
