// Coverage-guided fuzzing of the solver's board check and of the searches behind it: any bytes
// become a side and side*side values; make_board either refuses them with the text this harness
// predicts or accepts a permutation, whose solvability is checked against a parity computed here.
// Solvable boards are then solved by the fast solver (any side) and, where it stays cheap, by
// search() (sides up to 3 always, larger sides on boards a few moves from the goal); every
// solution is replayed on a board kept here and must reach the goal.
//
// Input layout: byte 0 picks the side (low four bits) and how the values are made (high four
// bits, see make_values); the values' bytes follow, then the bytes that pick the searches'
// options (read past the end as zeros).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "src/solver/board.h"
#include "src/solver/board_check.h"
#include "src/solver/options.h"
#include "src/solver/solve.h"

namespace {

using korvane::solver::Board;
using korvane::solver::Heuristic;
using korvane::solver::SearchOptions;
using korvane::solver::SearchResult;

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
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint64_t word() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{byte()} << (8 * i);
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// How the values were made: a walk from the goal knows an upper bound of the optimal length.
struct Values {
  std::vector<std::int64_t> cells;
  bool walked = false;
  std::size_t walk_length = 0;
};

// Moves the blank in the direction the letter names; false for a move off the board or a
// letter that is no direction.
bool move_blank(std::size_t side, std::vector<std::int64_t>& cells, std::size_t& blank, char ch) {
  const std::size_t row = blank / side, col = blank % side;
  std::size_t to;
  if (ch == 'U' && row > 0) {
    to = blank - side;
  } else if (ch == 'D' && row + 1 < side) {
    to = blank + side;
  } else if (ch == 'L' && col > 0) {
    to = blank - 1;
  } else if (ch == 'R' && col + 1 < side) {
    to = blank + 1;
  } else {
    return false;
  }
  std::swap(cells[blank], cells[to]);
  blank = to;
  return true;
}

std::vector<std::int64_t> goal_cells(std::size_t side) {
  const std::size_t n = side * side;
  std::vector<std::int64_t> cells(n);
  for (std::size_t i = 0; i + 1 < n; ++i) cells[i] = static_cast<std::int64_t>(i + 1);
  cells[n - 1] = 0;
  return cells;
}

// Modes 0-3: any 64-bit values (mostly out of range). 4-7: small values around the range, so
// repeats and the edges (-1, n) are common. 8-11: a permutation drawn by Fisher-Yates from the
// input, solvable or not. 12-15: the goal walked by up to 31 moves of the blank, then with bit
// 0x80 of the walk's first byte two cells swapped (unsolvable, or a repeat-free odd board).
Values make_values(Input& in, std::size_t side, unsigned mode) {
  const std::size_t n = side * side;
  Values v;
  if (mode < 4) {
    v.cells.resize(n);
    for (auto& c : v.cells) c = static_cast<std::int64_t>(in.word());
  } else if (mode < 8) {
    v.cells.resize(n);
    for (auto& c : v.cells) c = static_cast<std::int64_t>(in.byte() % (n + 2)) - 1;
  } else if (mode < 12) {
    v.cells.resize(n);
    for (std::size_t i = 0; i < n; ++i) v.cells[i] = static_cast<std::int64_t>(i);
    for (std::size_t i = n; i > 1; --i) {
      const std::size_t j = (std::size_t{in.byte()} << 8 | in.byte()) % i;
      std::swap(v.cells[i - 1], v.cells[j]);
    }
  } else {
    v.cells = goal_cells(side);
    const std::uint8_t head = in.byte();
    std::size_t blank = n - 1;
    for (std::size_t k = head & 0x1F; k > 0; --k) {
      if (move_blank(side, v.cells, blank, "UDLR"[in.byte() & 3])) ++v.walk_length;
    }
    v.walked = true;
    if ((head & 0x80) && n >= 2) {
      const std::size_t a = in.byte() % n, b = (a + 1 + in.byte() % (n - 1)) % n;
      std::swap(v.cells[a], v.cells[b]);
      v.walked = false;
    }
  }
  return v;
}

std::string tile_name(std::int64_t value) {
  return value == 0 ? "the blank" : "tile " + std::to_string(value);
}

std::string position(std::size_t side, std::size_t index) {
  return "(" + std::to_string(index / side) + ", " + std::to_string(index % side) + ")";
}

// What make_board must say about these values: "" when they are a permutation, else the first
// fault in row order (a value out of range before any repeat).
std::string predicted_refusal(std::size_t side, const std::vector<std::int64_t>& cells) {
  const std::size_t n = cells.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (cells[i] < 0 || cells[i] >= static_cast<std::int64_t>(n)) {
      return "cell " + position(side, i) + " holds " + std::to_string(cells[i]) +
             ", expected 0 to " + std::to_string(n - 1);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (cells[j] == cells[i]) {
        std::int64_t missing = 0;
        while (std::find(cells.begin(), cells.end(), missing) != cells.end()) ++missing;
        return tile_name(cells[i]) + " appears twice, at " + position(side, j) + " and " +
               position(side, i) + ", and " + tile_name(missing) + " is missing";
      }
    }
  }
  return "";
}

// The parities computed here, independently of the solver: the permutation's from its cycles
// (the blank counted as value n), the blank's distance from the bottom-right corner.
struct Parity {
  bool odd_permutation;
  std::size_t blank_distance;
};

Parity parity_of(const Board& board) {
  const std::size_t side = board.rows, n = board.cells.size();
  std::vector<bool> visited(n, false);
  std::size_t cycles = 0, blank = 0;
  for (std::size_t start = 0; start < n; ++start) {
    if (board.cells[start] == 0) blank = start;
    if (visited[start]) continue;
    ++cycles;
    // Position i holds value v: in the goal v sits at v - 1 (the blank at n - 1).
    for (std::size_t i = start; !visited[i];) {
      visited[i] = true;
      const std::uint32_t v = board.cells[i];
      i = v == 0 ? n - 1 : v - 1;
    }
  }
  return {(n - cycles) % 2 == 1, (side - 1 - blank / side) + (side - 1 - blank % side)};
}

// Plays the letters on the board and checks they end on the goal.
void expect_solves(const Board& board, std::string_view moves, const char* what) {
  std::vector<std::int64_t> cells(board.cells.begin(), board.cells.end());
  std::size_t blank = static_cast<std::size_t>(
      std::find(cells.begin(), cells.end(), std::int64_t{0}) - cells.begin());
  for (char ch : moves) expect(move_blank(board.cols, cells, blank, ch), what);
  expect(cells == goal_cells(board.rows), what);
}

void check_fast(Input& in, const Board& board) {
  const std::size_t chunk = 1 + in.byte() % 64;
  std::string moves;
  bool piece_too_long = false;
  const std::uint64_t emitted = korvane::solver::solve_fast(
      board, chunk,
      [&](std::string_view piece) {
        piece_too_long |= piece.empty() || piece.size() > chunk;
        moves.append(piece);
        return true;
      },
      nullptr);
  expect(!piece_too_long, "solve_fast gave a piece longer than its chunk, or an empty one");
  expect(emitted == moves.size(), "solve_fast counted other letters than it emitted");
  expect(emitted <= korvane::solver::fast_length_bound(board.rows),
         "solve_fast went past its length bound");
  expect_solves(board, moves, "solve_fast's letters do not solve the board");

  // Stopped after its first piece: it reports just that piece.
  if (emitted > 0) {
    std::size_t first = 0;
    const std::uint64_t stopped = korvane::solver::solve_fast(
        board, chunk,
        [&](std::string_view piece) {
          first = piece.size();
          return false;
        },
        nullptr);
    expect(stopped == first && first == std::min<std::uint64_t>(chunk, emitted),
           "solve_fast did not stop after the piece the sink refused");
  }
}

SearchResult run_search(const Board& board, Heuristic heuristic, double weight) {
  SearchOptions options;
  options.heuristic = heuristic;
  options.weight = weight;
  try {
    return korvane::solver::search(board, options);
  } catch (const std::exception&) {
    fail("search() threw on a solvable board it serves");
  }
}

// A checked search: the moves solve the board, have the parity every solution has, and keep the
// bounds the result states.
SearchResult checked_search(const Board& board, const Parity& parity, Heuristic heuristic,
                            double weight) {
  const SearchResult r = run_search(board, heuristic, weight);
  expect_solves(board, r.moves, "search()'s moves do not solve the board");
  expect(r.moves.size() % 2 == parity.blank_distance % 2, "a solution of the wrong parity");
  expect(r.lower_bound <= r.moves.size(), "the lower bound exceeds the solution");
  expect(r.heuristic != Heuristic::automatic, "search() reported the automatic heuristic");
  if (heuristic != Heuristic::automatic) expect(r.heuristic == heuristic, "another heuristic");
  return r;
}

double weight_from(std::uint8_t b) {
  return b < 128 ? 1.0 : 1.0 + (b - 128) / 32.0;  // 1 half the time, else 1 to about 5
}

void check_searches(Input& in, const Board& board, const Values& values, const Parity& parity) {
  const std::size_t side = board.rows;
  const double weight = weight_from(in.byte());
  if (side <= 3) {
    // The distance table's solution is optimal: so is the IDA* search's.
    const SearchResult exact = checked_search(board, parity, Heuristic::automatic, 1.0);
    const std::size_t optimal = exact.moves.size();
    if (side >= 2) {
      expect(exact.heuristic == Heuristic::distance_table, "sides 2 and 3 use the table");
      expect(exact.lower_bound == optimal, "the table's bound is the optimal length");
    }
    const SearchResult ida = checked_search(board, parity, Heuristic::linear_conflict, 1.0);
    expect(ida.moves.size() == optimal, "two optimal searches disagree on the length");
    const SearchResult weighted = checked_search(board, parity, Heuristic::manhattan, weight);
    expect(static_cast<double>(weighted.moves.size()) <= weight * static_cast<double>(optimal),
           "a weighted solution longer than weight x optimal");
    SearchOptions options;
    options.heuristic = Heuristic::manhattan;
    expect(korvane::solver::lower_bound(board, options) <= optimal,
           "Manhattan distance above the optimal length");
    options.heuristic = Heuristic::automatic;
    expect(korvane::solver::lower_bound(board, options) == optimal,
           "the table's lower bound is not the optimal length");
    if (values.walked) expect(optimal <= values.walk_length, "longer than the walk");
    return;
  }
  // Larger sides (every one the search serves): only boards a few moves from the goal, so that
  // the search stays cheap.
  if (!values.walked || values.walk_length > (side == 4 ? 24u : 14u)) return;
  const Heuristic heuristic = in.byte() & 1 ? Heuristic::linear_conflict : Heuristic::manhattan;
  const SearchResult r = checked_search(board, parity, heuristic, weight);
  // The walk's length bounds the optimal one, and so the lower bound too.
  const auto walk = static_cast<double>(values.walk_length);
  expect(static_cast<double>(r.moves.size()) <= weight * walk, "longer than weight x the walk");
  expect(r.lower_bound <= values.walk_length, "a lower bound above the walk");
  if (side >= 5) {
    // Above 4x4 the bound is what the search proved, and the length keeps within W times it.
    expect(static_cast<double>(r.moves.size()) <= weight * r.lower_bound + 1e-9,
           "a weighted solution longer than weight x its lower bound");
  }
}

void check_unsolvable(const Board& board, const std::string& reason) {
  SearchOptions options;
  options.heuristic = Heuristic::manhattan;
  try {
    korvane::solver::search(board, options);
  } catch (const korvane::solver::Unsupported&) {
    fail("search() called an unsolvable board unsupported");
  } catch (const std::invalid_argument& e) {
    expect(e.what() == reason, "search() refused an unsolvable board with another text");
    return;
  }
  fail("search() solved an unsolvable board");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t head = in.byte();
  const std::size_t side = 1 + (head & 0x0F) % 12;
  const Values values = make_values(in, side, head >> 4);

  Board board;
  const std::string why = korvane::solver::make_board(side, values.cells, board);
  expect(why == predicted_refusal(side, values.cells), "make_board's verdict or text differs");
  if (!why.empty()) return 0;

  expect(board.rows == side && board.cols == side && board.cells.size() == side * side,
         "accepted board's shape");
  for (std::size_t i = 0; i < board.cells.size(); ++i) {
    expect(board.cells[i] == static_cast<std::uint64_t>(values.cells[i]), "accepted cells");
    if (i % 7 == 0) {
      expect(korvane::solver::cell_position(side, i) == position(side, i), "cell_position");
    }
  }

  const Parity parity = parity_of(board);
  const bool solvable = parity.odd_permutation == (parity.blank_distance % 2 == 1);
  const auto parts = korvane::solver::parity_parts(board);
  expect(parts.odd_permutation == parity.odd_permutation, "permutation parity differs");
  expect(parts.blank_distance == parity.blank_distance, "blank distance differs");
  expect(korvane::solver::is_solvable(board) == solvable, "is_solvable differs from the parity");
  if (values.walked) expect(solvable, "a board walked from the goal called unsolvable");

  const std::string reason = korvane::solver::unsolvable_reason(board);
  if (solvable) {
    expect(reason.empty(), "a reason given for a solvable board");
    check_fast(in, board);
    check_searches(in, board, values, parity);
  } else {
    const std::size_t d = parity.blank_distance;
    const std::string expected =
        std::string("the board cannot be solved: its cells are an ") +
        (parity.odd_permutation ? "odd" : "even") + " permutation of the goal but the blank is " +
        std::to_string(d) + (d == 1 ? " move" : " moves") + " from its goal cell, an " +
        (d % 2 ? "odd" : "even") + " number (every move changes both parities)";
    expect(reason == expected, "unsolvable_reason's text");
    check_unsolvable(board, reason);
  }
  return 0;
}
