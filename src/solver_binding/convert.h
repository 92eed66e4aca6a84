// Python boards to checked solver boards, and heuristic names to Heuristic values.
//
// Contract: called with the GIL held; the entries take None for a board, which these refuse
// with the others' texts. A board is a sequence (not str/bytes) of N sequences of N
// ints, N >= 1; bools and floats are refused, other objects with __index__ (numpy integer
// scalars) are ints. Faults throw InputError worded for the user; the input is copied into
// tuples first, so Python code run by __index__ cannot change it under the conversion.
#ifndef KORVANE_SOLVER_BINDING_CONVERT_H_
#define KORVANE_SOLVER_BINDING_CONVERT_H_

#include <nanobind/nanobind.h>

#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include "src/solver/board.h"
#include "src/solver/options.h"

namespace korvane::solver_binding {

// The checked board; it may still be unsolvable.
solver::Board to_board(nanobind::handle board);

// For numpy arrays, checked before they are turned into lists: to_board's rule on the number of
// rows (with its texts), and an array of `cells` too large to hold as lists (MemoryError).
void check_row_count(std::size_t rows);
void check_array_size(std::size_t cells);

// to_board, then refuses an unsolvable board ("the board cannot be solved: ...").
solver::Board to_solvable_board(nanobind::handle board);

// A sequence of boards (anything else is a TypeError), each to_solvable_board: a board's fault
// (InputError) is kept in its place, faults[i], for the caller to raise or hand back; Python
// errors raised by the objects themselves propagate.
struct CheckedBoards {
  std::vector<solver::Board> boards;       // an empty board where faults[i] is set
  std::vector<std::exception_ptr> faults;  // one per board, null for a sound one
};
CheckedBoards to_solvable_boards(nanobind::handle boards);

// None is Heuristic::automatic; a name that is not a str is a TypeError, an unknown one (or one
// with no UTF-8 form) a ValueError listing the known ones.
solver::Heuristic to_heuristic(nanobind::handle name);

// A str as UTF-8; surrogates that os.fsdecode made stand for their bytes again.
std::string to_text(nanobind::handle text);

// The options of a search (time_limit 0: none), checked by SearchOptions::check; `cancel`
// stops it. The cache directory comes as bytes, as os.fsencode gives it: a name the file system
// takes need not be UTF-8 (b"": one where no table is read).
solver::SearchOptions to_options(nanobind::handle heuristic, double weight, double time_limit,
                                 nanobind::bytes cache_directory, const std::atomic<bool>& cancel);

// Binds heuristics() (the HeuristicInfo of every heuristic a caller names, in the table's order:
// side-independent ones first, then by side, as the error text lists them) and
// is_solvable(board).
void init_convert(nanobind::module_& m);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_CONVERT_H_
