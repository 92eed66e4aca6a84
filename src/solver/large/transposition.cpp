// The transposition table's key layout: bits a tile and words a key, by cell count.
#include "src/solver/large/transposition.h"

namespace korvane::solver::large {

KeyLayout key_layout(std::size_t cells) {
  unsigned bits = 1;
  while ((std::size_t{1} << bits) < cells) ++bits;
  return {bits, 64 / bits};
}

unsigned key_words(std::size_t cells) {
  const KeyLayout l = key_layout(cells);
  const std::size_t tiles = cells - 1;
  return static_cast<unsigned>((tiles + l.per_word - 1) / l.per_word);
}

}  // namespace korvane::solver::large
