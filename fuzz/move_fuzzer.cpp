// Coverage-guided fuzzing of the engine's text paths: move_tile with any Unicode scalar value,
// move_sequence with any well-formed UTF-8 text (upper-casing, logging, stop on solve), the
// letter loops of the scramble, and the UTF-8 decoder and encoder. Every operation is checked
// against a small independent model of the board kept here; any disagreement or broken invariant
// aborts the run.
//
// Input layout: byte 0 picks the side (1 to 7) and the start; the rest is a list of operations,
// each an opcode byte followed by its operands (see run_operation).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/engine/fault.h"
#include "src/engine/game.h"
#include "src/engine/moves.h"
#include "src/engine/upper.h"
#include "src/engine/utf8.h"

namespace {

using korvane::engine::Cell;
using korvane::engine::Grid;
using korvane::engine::PuzzleCore;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void expect(bool condition, const char* what) {
  if (!condition) fail(what);
}

// The bytes left to read; reads past the end give zeros.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string_view take(std::size_t n) {
    n = std::min(n, size_ - std::min(pos_, size_));
    std::string_view out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool is_scalar(char32_t cp) {
  return cp < 0x110000 && (cp < 0xD800 || cp > 0xDFFF);
}

// Independent UTF-8 encoder, for checking the engine's.
void encode(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Strict decoding of arbitrary bytes into scalar values: every byte that does not start a
// well-formed sequence becomes U+FFFD. The result is what a Python str can hold without
// lone surrogates, which is all the binding ever hands the engine.
std::vector<char32_t> scalars_of(std::string_view bytes) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    std::size_t n = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 0;
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    bool ok = n != 0 && i + n <= bytes.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMinimum[n] || !is_scalar(cp))) ok = false;
    if (ok) {
      out.push_back(cp);
      i += n;
    } else {
      out.push_back(U'\uFFFD');
      ++i;
    }
  }
  return out;
}

// The reference board: the blank's position is tracked, not searched.
struct Model {
  std::uint64_t mode;
  Grid board;
  Grid goal;
  std::size_t blank_row;
  std::size_t blank_col;
  bool from_goal = true;       // false once the board was permuted
  std::vector<char32_t> path;  // the moves from the goal to the board, cancelled when undone

  explicit Model(std::uint64_t side) : mode(side) {
    const auto n = static_cast<std::size_t>(side);
    goal.assign(n, std::vector<Cell>(n));
    for (std::size_t r = 0; r < n; ++r) {
      for (std::size_t c = 0; c < n; ++c) goal[r][c] = static_cast<Cell>(r * n + c + 1);
    }
    goal[n - 1][n - 1] = 0;
    board = goal;
    blank_row = blank_col = n - 1;
  }

  bool move(char32_t ch) {
    std::size_t r = blank_row, c = blank_col;
    const std::size_t last = static_cast<std::size_t>(mode) - 1;
    if (ch == U'U' && r > 0) {
      --r;
    } else if (ch == U'D' && r < last) {
      ++r;
    } else if (ch == U'L' && c > 0) {
      --c;
    } else if (ch == U'R' && c < last) {
      ++c;
    } else {
      return false;
    }
    board[blank_row][blank_col] = board[r][c];
    board[r][c] = 0;
    blank_row = r;
    blank_col = c;
    if (!path.empty() && path.back() == inverse(ch)) {
      path.pop_back();  // a move straight back cancels the one before it
    } else {
      path.push_back(ch);
    }
    return true;
  }

  static char32_t inverse(char32_t ch) {
    return ch == U'U' ? U'D' : ch == U'D' ? U'U' : ch == U'L' ? U'R' : U'L';
  }

  // Letters that lead the board back to the goal, when it started there: the path undone.
  std::vector<char32_t> solution() const {
    std::vector<char32_t> out;
    for (auto it = path.rbegin(); it != path.rend(); ++it) out.push_back(inverse(*it));
    return out;
  }

  bool solved() const { return board == goal; }

  // Fisher-Yates over the cells, driven by the input; the blank is found again afterwards.
  void permute(Input& in) {
    from_goal = false;
    const auto n = static_cast<std::size_t>(mode);
    for (std::size_t i = n * n; i > 1; --i) {
      const std::size_t j = in.byte() % i;
      std::swap(board[(i - 1) / n][(i - 1) % n], board[j / n][j % n]);
    }
    for (std::size_t r = 0; r < n; ++r) {
      for (std::size_t c = 0; c < n; ++c) {
        if (board[r][c] == 0) {
          blank_row = r;
          blank_col = c;
        }
      }
    }
  }
};

// The board holds each of 0 .. mode*mode-1 exactly once, in mode rows of mode cells.
void check_permutation(const PuzzleCore& game) {
  const auto n = static_cast<std::size_t>(game.mode);
  expect(game.board.size() == n, "board row count");
  std::vector<bool> seen(n * n, false);
  for (const auto& row : game.board) {
    expect(row.size() == n, "board row length");
    for (Cell cell : row) {
      expect(cell >= 0 && static_cast<std::size_t>(cell) < n * n, "tile out of range");
      expect(!seen[static_cast<std::size_t>(cell)], "tile repeated");
      seen[static_cast<std::size_t>(cell)] = true;
    }
  }
}

void check_agrees(const PuzzleCore& game, const Model& model, const std::string& cmds) {
  check_permutation(game);
  expect(game.board == model.board, "board differs from the model");
  expect(game.goal == model.goal, "goal changed");
  expect(game.cmds == cmds, "cmds differs from the model");
  expect(korvane::engine::is_solved(game) == model.solved(), "is_solved differs");
}

// A code point from three bytes, folded into the scalar values; small values favour the
// direction letters and their lower-case forms.
char32_t scalar_from(Input& in) {
  static constexpr char32_t kLetters[] = {U'U', U'D', U'L', U'R', U'u', U'd', U'l', U'r'};
  const std::uint8_t pick = in.byte();
  if (pick < 128) return kLetters[pick % 8];
  char32_t cp = (char32_t{in.byte()} << 16 | char32_t{in.byte()} << 8 | in.byte()) % 0x110000;
  if (!is_scalar(cp)) cp -= 0x800;  // surrogates fold onto U+D000..U+D7FF
  return cp;
}

void run_move_tile(PuzzleCore& game, Model& model, std::string& cmds, char32_t ch) {
  const std::optional<char32_t> moved = korvane::engine::move_tile(game, ch);
  encode(cmds, ch);
  const bool expected = model.move(ch);
  expect(moved.has_value() == expected, "move_tile result");
  expect(!moved || *moved == ch, "move_tile returned another character");
}

void run_move_sequence(PuzzleCore& game, Model& model, std::string& cmds,
                       const std::vector<char32_t>& text) {
  std::string utf8;
  for (char32_t cp : text) encode(utf8, cp);
  const bool solved = korvane::engine::move_sequence(game, utf8);

  // Replay on the model: the upper-cased characters in order, stopping at the first solve.
  cmds.clear();
  bool expected = false;
  for (std::size_t i = 0; i < text.size() && !expected; ++i) {
    const korvane::engine::UpperCase upper = korvane::engine::to_upper(text[i]);
    expect(upper.size >= 1 && upper.size <= 3, "upper-case size");
    if (text[i] < 0x80) {
      const char32_t ascii = text[i] >= U'a' && text[i] <= U'z' ? text[i] - 0x20 : text[i];
      expect(upper.size == 1 && upper.cps[0] == ascii, "ASCII upper case");
    }
    for (std::size_t k = 0; k < upper.size && !expected; ++k) {
      expect(is_scalar(upper.cps[k]), "upper case gave no scalar value");
      encode(cmds, upper.cps[k]);
      model.move(upper.cps[k]);
      expected = model.solved();
    }
  }
  expect(solved == expected, "move_sequence result");
}

// The engine's decoder reads back every scalar of a well-formed text, and its encoder
// writes the bytes this file's encoder writes.
void run_round_trip(const std::vector<char32_t>& text) {
  std::string utf8;
  for (char32_t cp : text) encode(utf8, cp);
  std::size_t pos = 0;
  std::string again;
  for (char32_t cp : text) {
    expect(pos < utf8.size(), "decoder ran out early");
    expect(korvane::engine::decode_utf8(utf8, pos) == cp, "decoder read another scalar");
    korvane::engine::append_utf8(again, cp);
  }
  expect(pos == utf8.size(), "decoder left bytes");
  expect(again == utf8, "encoder wrote other bytes");
}

// move_tiles with ASCII letters (the scramble's loop), and move_tile_step one at a time.
void run_letters(Input& in, PuzzleCore& game, Model& model, std::string& cmds, bool stepwise) {
  static constexpr char kAscii[] = {'U', 'D', 'L', 'R', 'u', 'x', '\0', '\x7f'};
  std::string letters(in.byte(), '\0');
  for (char& ch : letters) {
    const std::uint8_t b = in.byte();
    ch = b < 192 ? kAscii[b % 4] : kAscii[b % 8];
  }
  if (stepwise) {
    for (char ch : letters) {
      const bool moved = korvane::engine::move_tile_step(game, static_cast<char32_t>(ch));
      encode(cmds, static_cast<char32_t>(ch));
      expect(moved == model.move(static_cast<char32_t>(ch)), "move_tile_step result");
    }
    return;
  }
  korvane::engine::move_tiles(game, letters);
  for (char ch : letters) {
    encode(cmds, static_cast<char32_t>(ch));
    model.move(static_cast<char32_t>(ch));
  }
}

void run_operation(Input& in, PuzzleCore& game, Model& model, std::string& cmds) {
  const std::uint8_t op = in.byte();
  switch (op % 8) {
    case 0:  // move_tile with one scalar value
      run_move_tile(game, model, cmds, scalar_from(in));
      break;
    case 1: {  // move_sequence with arbitrary bytes made well-formed
      run_move_sequence(game, model, cmds, scalars_of(in.take(in.byte())));
      break;
    }
    case 2: {  // move_sequence with chosen scalars, direction letters favoured
      std::vector<char32_t> text(in.byte() % 32);
      for (char32_t& cp : text) cp = scalar_from(in);
      run_move_sequence(game, model, cmds, text);
      break;
    }
    case 3: {  // a burst of moves that scrambles the board
      const std::uint8_t count = in.byte();
      for (int i = 0; i < count; ++i) {
        run_move_tile(game, model, cmds, korvane::engine::kShuffleDirections[(op >> 3) & 3]);
        run_move_tile(game, model, cmds, korvane::engine::kShuffleDirections[in.byte() & 3]);
      }
      break;
    }
    case 4:
      run_round_trip(scalars_of(in.take(in.byte())));
      break;
    case 5:
      run_letters(in, game, model, cmds, /*stepwise=*/false);
      break;
    case 6: {  // walk back to the goal, with inert characters mixed in and a tail after it
      if (!model.from_goal) break;
      std::vector<char32_t> text;
      const std::uint8_t every = in.byte() % 8;
      const char32_t inert = scalar_from(in);
      const bool lower = in.byte() & 1;
      std::size_t i = 0;
      for (char32_t ch : model.solution()) {
        text.push_back(lower ? ch + 0x20 : ch);
        if (every != 0 && ++i % every == 0 && inert != U'U' && inert != U'D' && inert != U'L' &&
            inert != U'R' && inert != U'u' && inert != U'd' && inert != U'l' && inert != U'r') {
          text.push_back(inert);
        }
      }
      for (std::uint8_t k = in.byte() % 8; k > 0; --k) text.push_back(scalar_from(in));
      run_move_sequence(game, model, cmds, text);
      break;
    }
    default:
      run_letters(in, game, model, cmds, /*stepwise=*/true);
      break;
  }
  check_agrees(game, model, cmds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t head = in.byte();
  const std::uint64_t side = 1 + (head & 0x7F) % 7;
  // A deterministic game: the solved layout without the random scramble, so every input
  // replays the same way; the fuzzer's own moves do the scrambling. With the high bit of the
  // first byte set, the board starts as any permutation of the tiles, reachable by moves or
  // not: the rules must not depend on solvability.
  Model model(side);
  if (head & 0x80) model.permute(in);
  PuzzleCore game;
  game.mode = side;
  game.board = model.board;
  game.goal = model.goal;
  std::string cmds;
  try {
    while (!in.empty()) run_operation(in, game, model, cmds);
  } catch (const korvane::engine::Fault&) {
    fail("the engine raised a fault on valid input");
  }
  return 0;
}
