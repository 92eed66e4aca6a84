// Search for the sides above 4 (5, 6, 7 and up): optimal with weight 1 (possibly hours on 5x5),
// bounded-suboptimal with weight W > 1 (length <= W x optimal), on boards of up to 64 cells
// packed for search, with pattern databases for the sides that have them (cached like the
// 4x4 tables) and Manhattan distance with linear conflicts elsewhere.
//
// Contract: the board is checked and solvable; polls options.cancel and the deadline like
// search() and throws Stopped; throws Unsupported for a side it cannot search.
#pragma once

#include "src/solver/solve.h"

namespace korvane::solver {

SearchResult search_general(const Board& board, const SearchOptions& options);

}  // namespace korvane::solver
