// The 2x2 and 3x3 distance tables: built by one breadth-first search, walked downhill.
#include "src/solver/small/distance_table.h"

#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "src/solver/small/packed_board.h"

namespace korvane::solver::small {
namespace {

constexpr std::uint8_t kUnset = 0xFF;

struct Table {
  std::once_flag once;
  std::vector<std::uint8_t> dist;
};

Table& table_of(std::size_t side) {
  static Table tables[2];
  if (side != 2 && side != 3) throw std::invalid_argument("distance tables exist for sides 2, 3");
  return tables[side - 2];
}

std::uint32_t factorial(unsigned m) {
  std::uint32_t f = 1;
  for (unsigned i = 2; i <= m; ++i) f *= i;
  return f;
}

void build(std::size_t side, std::vector<std::uint8_t>& dist) {
  const unsigned cells = static_cast<unsigned>(side * side);
  dist.assign(cells * (factorial(cells - 1) / 2), kUnset);
  std::uint64_t goal = 0;
  for (unsigned c = 0; c + 1 < cells; ++c) goal |= static_cast<std::uint64_t>(c + 1) << (4 * c);
  const auto neighbours = [&](unsigned blank, unsigned d) -> unsigned {
    const unsigned r = blank / static_cast<unsigned>(side), c = blank % static_cast<unsigned>(side);
    const unsigned s = static_cast<unsigned>(side);
    switch (d) {
      case 0:
        return r > 0 ? blank - s : cells;
      case 1:
        return r + 1 < s ? blank + s : cells;
      case 2:
        return c > 0 ? blank - 1 : cells;
      default:
        return c + 1 < s ? blank + 1 : cells;
    }
  };
  std::vector<std::pair<std::uint64_t, std::uint8_t>> queue;
  queue.reserve(dist.size());
  queue.emplace_back(goal, static_cast<std::uint8_t>(cells - 1));
  dist[distance_index(side, goal)] = 0;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const auto [word, blank] = queue[head];
    const std::uint8_t next = static_cast<std::uint8_t>(dist[distance_index(side, word)] + 1);
    for (unsigned d = 0; d < 4; ++d) {
      const unsigned to = neighbours(blank, d);
      if (to == cells) continue;
      const std::uint64_t child = slide(word, blank, to);
      std::uint8_t& slot = dist[distance_index(side, child)];
      if (slot != kUnset) continue;
      slot = next;
      queue.emplace_back(child, static_cast<std::uint8_t>(to));
    }
  }
}

}  // namespace

std::uint32_t distance_index(std::size_t side, std::uint64_t word) {
  const unsigned cells = static_cast<unsigned>(side * side);
  unsigned tiles[8];
  unsigned m = 0, blank = 0;
  for (unsigned i = 0; i < cells; ++i) {
    const unsigned v = cell_value(word, i);
    if (v == 0) {
      blank = i;
    } else {
      tiles[m++] = v;
    }
  }
  // Lehmer code: for each tile, how many later tiles are smaller, in a factorial number system.
  std::uint32_t rank = 0;
  for (unsigned i = 0; i < m; ++i) {
    unsigned smaller = 0;
    for (unsigned j = i + 1; j < m; ++j) smaller += tiles[j] < tiles[i];
    rank = rank * (m - i) + smaller;
  }
  return blank * (factorial(m) / 2) + rank / 2;
}

std::span<const std::uint8_t> distance_table(std::size_t side) {
  Table& t = table_of(side);
  std::call_once(t.once, [&] { build(side, t.dist); });
  return t.dist;
}

unsigned table_distance(const Board& board) {
  const std::size_t side = side_of(board);
  if (side == 1) return 0;
  return distance_table(side)[distance_index(side, pack(board))];
}

SearchResult table_search(const Board& board) {
  SearchResult result;
  const std::size_t side = side_of(board);
  if (side == 1) return result;
  const unsigned cells = static_cast<unsigned>(side * side), s = static_cast<unsigned>(side);
  const std::span<const std::uint8_t> dist = distance_table(side);
  std::uint64_t word = pack(board);
  unsigned blank = blank_cell(word, cells);
  unsigned d = dist[distance_index(side, word)];
  result.lower_bound = d;
  std::string& moves = result.moves;
  moves.reserve(d);
  while (d > 0) {
    ++result.nodes;
    const unsigned r = blank / s, c = blank % s;
    const unsigned targets[4] = {r > 0 ? blank - s : cells, r + 1 < s ? blank + s : cells,
                                 c > 0 ? blank - 1 : cells, c + 1 < s ? blank + 1 : cells};
    bool stepped = false;
    for (unsigned k = 0; k < 4 && !stepped; ++k) {
      if (targets[k] == cells) continue;
      const std::uint64_t child = slide(word, blank, targets[k]);
      if (dist[distance_index(side, child)] + 1u != d) continue;
      word = child;
      blank = targets[k];
      moves.push_back(kLetters[k]);
      --d;
      stepped = true;
    }
    if (!stepped) throw std::logic_error("distance table has no downhill move");
  }
  return result;
}

std::string table_solution(const Board& board) {
  return table_search(board).moves;
}

}  // namespace korvane::solver::small
