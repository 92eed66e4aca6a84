/*
 * Rejects every general search by throwing Unsupported, whatever the board.
 */
#include "src/solver/general_search.h"

namespace korvane::solver {

SearchResult search_general(const Board&, const SearchOptions&) {
  throw Unsupported("search is available for sides 1 to 4");
}

}  // namespace korvane::solver
