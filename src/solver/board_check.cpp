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
  std::string out;
  (out.append(parts), ...);
  return out;
}

std::string tile_name(std::uint32_t value) {
  return value == 0 ? std::string("the blank") : join("tile ", std::to_string(value));
}

}  // namespace

std::string cell_position(std::size_t side, std::size_t index) {
  return join("(", std::to_string(index / side), ", ", std::to_string(index % side), ")");
}

std::string value_range_error(std::size_t side, std::size_t index, const std::string& value) {
  return join("cell ", cell_position(side, index), " holds ", value, ", expected 0 to ",
              std::to_string(side * side - 1));
}

std::string side_too_large_error(std::size_t side) {
  return join("board side ", std::to_string(side), " is too large, at most ",
              std::to_string(kMaxSide));
}

namespace {

template <class Value>
bool negative(Value v) {
  if constexpr (std::is_signed_v<Value>) {
    return v < 0;
  } else {
    return false;
  }
}

// The first fault of side*side values in row order, or "".
template <class Value>
std::string values_error(std::size_t side, std::span<const Value> values) {
  const std::size_t n = side * side;
  for (std::size_t i = 0; i < n; ++i) {
    const Value v = values[i];
    if (negative(v) || static_cast<std::uint64_t>(v) >= n) {
      return value_range_error(side, i, std::to_string(v));
    }
  }
  // Where each value was first seen; kUnseen for none yet.
  constexpr std::uint32_t kUnseen = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> first(n, kUnseen);
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::size_t>(values[i]);
    if (first[v] != kUnseen) {
      // n values in range with a repeat: at least one value is absent; name the smallest.
      std::vector<bool> present(n, false);
      for (std::size_t j = 0; j < n; ++j) present[static_cast<std::size_t>(values[j])] = true;
      std::size_t missing = 0;
      while (present[missing]) ++missing;
      return join(tile_name(static_cast<std::uint32_t>(v)), " appears twice, at ",
                  cell_position(side, first[v]), " and ", cell_position(side, i), ", and ",
                  tile_name(static_cast<std::uint32_t>(missing)), " is missing");
    }
    first[v] = static_cast<std::uint32_t>(i);
  }
  return {};
}

}  // namespace

std::string make_board(std::size_t side, std::span<const std::int64_t> values, Board& out) {
  std::string fault = values_error(side, values);
  if (!fault.empty()) return fault;
  const std::size_t n = side * side;
  out.side = side;
  out.cells.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) out.cells[i] = static_cast<std::uint32_t>(values[i]);
  return {};
}

std::string board_error(const Board& board) {
  if (board.side == 0 || board.side > kMaxSide || board.cells.size() != board.side * board.side) {
    return "a board needs side x side cells and a side of 1 to " + std::to_string(kMaxSide);
  }
  return values_error(board.side, std::span<const std::uint32_t>(board.cells));
}

std::string unsolvable_reason(const Board& board) {
  if (is_solvable(board)) return {};
  const ParityParts parts = parity_parts(board);
  const std::size_t distance = parts.blank_distance;
  const char* permutation = parts.odd_permutation ? "odd" : "even";
  const char* moves = distance % 2 ? "odd" : "even";
  return join("the board cannot be solved: its cells are an ", permutation,
              " permutation of the goal but the blank is ", std::to_string(distance),
              distance == 1 ? " move" : " moves", " from its goal cell, an ", moves,
              " number (every move changes both parities)");
}

}  // namespace korvane::solver
