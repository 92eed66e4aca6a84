// The checks of boards handed in from outside, and their texts.
#include "src/solver/board_check.h"

#include <limits>
#include <type_traits>
#include <vector>

namespace korvane::solver {
namespace {

// Appends the parts in order (GCC 12 warns falsely on chains of std::string operator+).
template <class... Parts>
std::string join(const Parts&... parts) {
  // Each part goes to append() by itself, so it must be text: numbers have to pass through
  // std::to_string first.
  std::string out;
  (out.append(parts), ...);
  return out;
}

std::string tile_name(std::uint32_t value) {
  return value == 0 ? std::string("the blank") : join("tile ", std::to_string(value));
}

}  // namespace

std::string cell_position(common::Shape shape, std::size_t index) {
  return join("(", std::to_string(shape.row_of(index)), ", ", std::to_string(shape.col_of(index)),
              ")");
}

std::string cell_position(std::size_t side, std::size_t index) {
  return cell_position(common::Shape{side, side}, index);
}

// The value comes as text so that one function serves both signed input and 32-bit cells. The
// shape must have at least one cell, or cells() - 1 would wrap.
std::string value_range_error(common::Shape shape, std::size_t index, const std::string& value) {
  return join("cell ", cell_position(shape, index), " holds ", value, ", expected 0 to ",
              std::to_string(shape.cells() - 1));
}

std::string shape_too_large_error(common::Shape shape) {
  const std::string most = join(", at most ", std::to_string(kMaxSide));
  // A square is named by its side. Otherwise the rows are tested first, so 70000 x 80000 reports
  // only its rows, and the last return takes it as given that the columns are the ones too many.
  if (shape.square()) return join("board side ", std::to_string(shape.rows), " is too large", most);
  if (shape.rows > kMaxSide) return join("board has ", std::to_string(shape.rows), " rows", most);
  return join("board rows have ", std::to_string(shape.cols), " cells", most);
}

std::string side_too_large_error(std::size_t side) {
  return shape_too_large_error(common::Shape{side, side});
}

namespace {

template <class Value>
bool negative(Value v) {
  // Chosen at compile time, so unsigned cells are never compared with zero.
  if constexpr (std::is_signed_v<Value>) {
    return v < 0;
  } else {
    return false;
  }
}

// The first fault of rows*cols values in row order, or "".
template <class Value>
std::string values_error(common::Shape shape, std::span<const Value> values) {
  const std::size_t n = shape.cells();
  // This pass ends before the next begins, because there the values serve as indices into `first`
  // and `present`. It also lets a range fault win over an earlier repeat: on 4x4, cells starting
  // 5, 5, 99 report the 99.
  for (std::size_t i = 0; i < n; ++i) {
    const Value v = values[i];
    if (negative(v) || static_cast<std::uint64_t>(v) >= n) {
      return value_range_error(shape, i, std::to_string(v));
    }
  }
  // Where each value was first seen; kUnseen for none yet.
  constexpr std::uint32_t kUnseen = std::numeric_limits<std::uint32_t>::max();
  // An index cannot be mistaken for kUnseen: at the largest shape the last one is 4294836224,
  // below 4294967295.
  std::vector<std::uint32_t> first(n, kUnseen);
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::size_t>(values[i]);
    // For 1 2 / 2 3 this is met at i = 2 with first[2] = 1: tile 2 appears twice, at (0, 1) and
    // (1, 0), and the blank is missing.
    if (first[v] != kUnseen) {
      // n values in range with a repeat: at least one value is absent; name the smallest.
      std::vector<bool> present(n, false);
      for (std::size_t j = 0; j < n; ++j) present[static_cast<std::size_t>(values[j])] = true;
      std::size_t missing = 0;
      while (present[missing]) ++missing;
      return join(tile_name(static_cast<std::uint32_t>(v)), " appears twice, at ",
                  cell_position(shape, first[v]), " and ", cell_position(shape, i), ", and ",
                  tile_name(static_cast<std::uint32_t>(missing)), " is missing");
    }
    first[v] = static_cast<std::uint32_t>(i);
  }
  return {};
}

bool dimension_ok(std::size_t d) {
  return d >= 1 && d <= kMaxSide;
}

}  // namespace

std::string make_board(common::Shape shape, std::span<const std::int64_t> values, Board& out) {
  // Checked before `out` is touched, so a rejected board leaves it as it was. The narrowing casts
  // below rely on this check too.
  std::string fault = values_error(shape, values);
  if (!fault.empty()) return fault;
  const std::size_t n = shape.cells();
  out.rows = shape.rows;
  out.cols = shape.cols;
  out.cells.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) out.cells[i] = static_cast<std::uint32_t>(values[i]);
  return {};
}

std::string make_board(std::size_t side, std::span<const std::int64_t> values, Board& out) {
  return make_board(common::Shape{side, side}, values, out);
}

std::string board_error(const Board& board) {
  // The order matters: the dimensions are bounded before they are multiplied, and the cell count
  // is matched before values_error reads rows*cols values from the span.
  if (!dimension_ok(board.rows) || !dimension_ok(board.cols) ||
      board.cells.size() != board.rows * board.cols) {
    const std::string most = std::to_string(kMaxSide);
    return board.rows == board.cols
               ? "a board needs side x side cells and a side of 1 to " + most
               : "a board needs rows x cols cells and 1 to " + most + " rows and columns";
  }
  return values_error(board.shape(), std::span<const std::uint32_t>(board.cells));
}

std::string unsolvable_reason(const Board& board, std::span<const std::uint32_t> goal,
                              std::string_view goal_name) {
  const common::Shape shape = board.shape();
  const std::span<const std::uint32_t> cells(board.cells);
  if (common::solvable_between(shape, cells, goal)) return {};
  std::string text = "the board cannot be solved";
  if (!goal_name.empty()) text = join(text, " to the goal ", std::string(goal_name));
  // Parity cannot explain a line. The row 2 3 1 0 is an even permutation with its blank at home,
  // yet sliding the blank never reorders the tiles.
  if (shape.line()) {
    return join(text, ": its tiles are not in the goal's order (on a single row or column the ",
                "blank only slides along it and the tiles keep their order)");
  }
  // Both parities relative to the goal: the permutation's is the product of the two taken from
  // the standard goal, the blank's distance the one between the two blank cells.
  const ParityParts parts = common::parity_parts(shape, cells);
  bool odd = parts.odd_permutation;
  std::size_t distance = parts.blank_distance;
  // The parts above are measured from the standard goal, so another goal needs them converted.
  // With goal 0 1 / 2 3 and board 0 2 / 1 3, one swap separates the two, so `odd` becomes true
  // while the distance is 0. Both searches for the blank end because each board holds a 0.
  if (!goal.empty()) {
    const ParityParts to = common::parity_parts(shape, goal);
    odd = odd != to.odd_permutation;
    std::size_t a = 0, b = 0;
    while (cells[a] != 0) ++a;
    while (goal[b] != 0) ++b;
    // Coordinates are unsigned, so the smaller is taken from the larger to keep the difference
    // from wrapping.
    const auto gap = [](std::size_t x, std::size_t y) { return x > y ? x - y : y - x; };
    distance = gap(shape.row_of(a), shape.row_of(b)) + gap(shape.col_of(a), shape.col_of(b));
  }
  // Either word fits the fixed "an" in the text.
  const char* permutation = odd ? "odd" : "even";
  const char* moves = distance % 2 ? "odd" : "even";
  return join(text, ": its cells are an ", permutation,
              " permutation of the goal but the blank is ", std::to_string(distance),
              distance == 1 ? " move" : " moves", " from its goal cell, an ", moves,
              " number (every move changes both parities)");
}

}  // namespace korvane::solver
