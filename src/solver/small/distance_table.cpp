// The 2x2, 2x3, 3x2 and 3x3 distance tables: built by one breadth-first search, walked downhill.
#include "src/solver/small/distance_table.h"

#include <array>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "src/solver/small/packed_board.h"

namespace korvane::solver::small {
namespace {

// Answers shortest-solution queries on tiny sliding boards from tables of exact distances. The
// first request for a shape fills its table by searching outward from the goal, and later requests
// share the same bytes. A solution comes from going the other way, from the given board to ever
// smaller distances until zero. Both directions find their entries through cells_index(), so its
// numbering must give each solvable position of a shape its own slot.
constexpr std::uint8_t kUnset = 0xFF;

struct Table {
  std::once_flag once;
  std::vector<std::uint8_t> dist;
};

Table& table_of(std::size_t rows, std::size_t cols) {
  static Table tables[4];
  if (rows < 2 || rows > 3 || cols < 2 || cols > 3) {
    throw std::invalid_argument("distance tables exist for 2 or 3 rows and columns");
  }
  // 2x2, 2x3, 3x2 and 3x3 take slots 0, 1, 2 and 3.
  return tables[(rows - 2) * 2 + (cols - 2)];
}

std::uint32_t factorial(unsigned m) {
  std::uint32_t f = 1;
  for (unsigned i = 2; i <= m; ++i) f *= i;
  return f;
}

// The cells the blank reaches from `blank` by U, D, L, R on a board of rows x cols; `cells` where
// a move would leave it.
struct Shape {
  unsigned rows, cols;
  unsigned cells() const { return rows * cols; }
  std::array<unsigned, 4> targets(unsigned blank) const {
    const unsigned r = blank / cols, c = blank % cols, n = cells();
    return {r > 0 ? blank - cols : n, r + 1 < rows ? blank + cols : n, c > 0 ? blank - 1 : n,
            c + 1 < cols ? blank + 1 : n};
  }
};

void build(Shape shape, std::vector<std::uint8_t>& dist) {
  const unsigned cells = shape.cells();
  // For 3x3 this is 9 * (40320 / 2) = 181440 entries, one for each solvable position.
  dist.assign(cells * (factorial(cells - 1) / 2), kUnset);
  std::uint64_t goal = 0;
  // Cell c holds tile c + 1 and the last cell stays 0 for the blank, so the 2x2 goal is 0x321.
  for (unsigned c = 0; c + 1 < cells; ++c) goal |= static_cast<std::uint64_t>(c + 1) << (4 * c);
  std::vector<std::pair<std::uint64_t, std::uint8_t>> queue;
  // A position's slot is set when it is queued, so it enters once and this reserve covers the
  // whole search.
  queue.reserve(dist.size());
  queue.emplace_back(goal, static_cast<std::uint8_t>(cells - 1));
  dist[cells_index(cells, goal)] = 0;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const auto [word, blank] = queue[head];
    const std::uint8_t next = static_cast<std::uint8_t>(dist[cells_index(cells, word)] + 1);
    for (const unsigned to : shape.targets(blank)) {
      if (to == cells) continue;
      const std::uint64_t child = slide(word, blank, to);
      std::uint8_t& slot = dist[cells_index(cells, child)];
      // Positions leave the queue in order of distance, so a filled slot already holds the
      // shortest one. No distance here exceeds 31, so none can be mistaken for kUnset.
      if (slot != kUnset) continue;
      slot = next;
      queue.emplace_back(child, static_cast<std::uint8_t>(to));
    }
  }
}

// The walk downhill from `word` on its table: a neighbour one move closer at each step, U, D, L,
// R tried in that order.
SearchResult walk(Shape shape, std::uint64_t word) {
  SearchResult result;
  const unsigned cells = shape.cells();
  const std::span<const std::uint8_t> dist = distance_table(shape.rows, shape.cols);
  unsigned blank = blank_cell(word, cells);
  unsigned d = dist[cells_index(cells, word)];
  result.lower_bound = d;
  std::string& moves = result.moves;
  moves.reserve(d);
  while (d > 0) {
    ++result.nodes;
    const std::array<unsigned, 4> targets = shape.targets(blank);
    bool stepped = false;
    for (unsigned k = 0; k < 4 && !stepped; ++k) {
      if (targets[k] == cells) continue;
      const std::uint64_t child = slide(word, blank, targets[k]);
      // On a shortest path from a position at d > 0, the next position lies at d - 1, so a
      // solvable board has such a neighbour at every step.
      if (dist[cells_index(cells, child)] + 1u != d) continue;
      word = child;
      blank = targets[k];
      moves.push_back(kLetters[k]);
      --d;
      stepped = true;
    }
    // Without this throw the loop would repeat forever on the same position.
    if (!stepped) throw std::logic_error("distance table has no downhill move");
  }
  return result;
}

}  // namespace

std::uint32_t cells_index(unsigned cells, std::uint64_t word) {
  // The largest shape has 9 cells, hence 8 tiles; the bound on m keeps a word with no blank from
  // writing past the end.
  unsigned tiles[8];
  unsigned m = 0, blank = 0;
  for (unsigned i = 0; i < cells; ++i) {
    const unsigned v = cell_value(word, i);
    if (v == 0) {
      blank = i;
    } else if (m < 8) {
      tiles[m++] = v;
    }
  }
  // Lehmer code: for each tile, how many later tiles are smaller, in a factorial number system.
  std::uint32_t rank = 0;
  for (unsigned i = 0; i < m; ++i) {
    unsigned smaller = 0;
    for (unsigned j = i + 1; j < m; ++j) smaller += tiles[j] < tiles[i];
    // Tiles 2 3 1 have 1, 1 and 0 smaller tiles after them, so rank goes 1, then 1 * 2 + 1 = 3,
    // then 3 * 1 + 0 = 3.
    rank = rank * (m - i) + smaller;
  }
  // With the blank in cell 3 of a 2x2 board and rank 3, the index is 3 * (6 / 2) + 3 / 2 = 10, out
  // of 12 entries.
  return blank * (factorial(m) / 2) + rank / 2;
}

std::uint32_t distance_index(std::size_t side, std::uint64_t word) {
  return cells_index(static_cast<unsigned>(side * side), word);
}

std::span<const std::uint8_t> distance_table(std::size_t rows, std::size_t cols) {
  Table& t = table_of(rows, cols);
  // Concurrent first callers wait here until the table is complete. If the build throws, the flag
  // stays unset and the next call starts again from a fresh assign.
  std::call_once(t.once, [&] {
    build({static_cast<unsigned>(rows), static_cast<unsigned>(cols)}, t.dist);
  });
  return t.dist;
}

std::span<const std::uint8_t> distance_table(std::size_t side) {
  return distance_table(side, side);
}

unsigned table_distance(const Board& board) {
  const std::size_t side = side_of(board);
  // A single cell has no table, and distance_table() would throw for it.
  if (side == 1) return 0;
  return distance_table(side)[distance_index(side, pack(board))];
}

SearchResult table_search(const Board& board) {
  const unsigned side = static_cast<unsigned>(side_of(board));
  if (side == 1) return {};
  return walk({side, side}, pack(board));
}

std::string table_solution(const Board& board) {
  return table_search(board).moves;
}

std::string table_moves(std::size_t rows, std::size_t cols, std::span<const std::uint32_t> cells) {
  if (rows * cols == 1) return "";
  table_of(rows, cols);  // refuses another shape
  if (cells.size() != rows * cols) throw std::invalid_argument("cells of another shape");
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The shape check above leaves at most 9 cells, so 36 bits of the word are enough. The mask
    // keeps a value from spilling into its neighbour's four bits.
    word |= static_cast<std::uint64_t>(cells[i] & 15u) << (4 * i);
  }
  return walk({static_cast<unsigned>(rows), static_cast<unsigned>(cols)}, word).moves;
}

}  // namespace korvane::solver::small
