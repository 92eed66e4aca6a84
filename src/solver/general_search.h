// Search for the sides above 4 (5, 6, 7 and up): optimal with weight 1 (possibly hours on 5x5),
// bounded-suboptimal with weight W > 1 (length <= W x optimal), on boards of up to 64 cells
// packed for search, with pattern databases for the sides that have them (cached like the
// 4x4 tables) and Manhattan distance with linear conflicts elsewhere.
//
// The search proves a lower bound B on the optimal length and looks for a solution no longer
// than W x B, interleaved. B starts at h rounded up to the solutions' parity (every solution moves
// the blank to its goal cell, so all have the parity of its distance there); each unweighted
// iteration of iterative deepening under B that fails proves the optimal length is at least the
// smallest g + h it cut off, and B rises to that (by 2 at least). Between them, a weighted
// iteration (f = g + W x h under W x B, 32768 nodes at most) and beams (general_beam.h, each
// twice as wide, while they have cost less than four times the proving) look for a solution
// within W x B; any found is returned with B as lower_bound, so length <= W x lower_bound and
// lower_bound <= optimal hold by construction. W = 1 runs the unweighted iterations alone
// (optimal). Every search prunes nodes with g + h above its cost, children are tried in order of
// h, and a transposition table (grown with the iterations, at most 100 MB on 5x5 and 128 MB on
// 8x8 per search; the beams' memory, up to about 150 MB, comes on top) skips
// boards reached again no shallower. It also serves sides 2 to 4 (tests compare it with the
// optimal core there).
//
// Contract: the board is checked (board_check.h), of side 1 to 8; a larger side throws
// Unsupported, so does a heuristic the side has no tables for; an unsolvable board or a weight
// below 1 throws std::invalid_argument. Polls options.cancel and the deadline every 4096 nodes and
// throws Stopped; a first 5x5 search loads or builds the pattern tables (general_pdb.h; seconds)
// under the same checks. No allocation per node; deterministic; safe from many threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "src/solver/board.h"
#include "src/solver/options.h"

namespace korvane::solver {

SearchResult search_general(const Board& board, const SearchOptions& options);

namespace general {
struct PatternSet;
}
// The same search over a given set of pattern tables of the board's side (reported as pdb_5x5);
// tests use sets of small patterns.
SearchResult search_with_patterns(const Board& board, const SearchOptions& options,
                                  const general::PatternSet& set);

// The heuristic's value on the board (what search_general reports as lower_bound); builds the
// side's tables when `heuristic` needs them (automatic on 5x5 does).
unsigned general_lower_bound(const Board& board, Heuristic heuristic);

// Loads or builds the pattern tables of a side ahead of searches, writes their file to the cache
// directory (table_store.h) and returns its path; "" for a side without tables. Throws Stopped
// when `cancel` is set, std::runtime_error when the file cannot be written.
std::string prepare_general_tables(std::size_t side, const std::atomic<bool>* cancel,
                                   bool progress);

// Whether the tables a search of this side uses by default are in memory (true for a side that
// has none).
bool general_tables_ready(std::size_t side);

}  // namespace korvane::solver
