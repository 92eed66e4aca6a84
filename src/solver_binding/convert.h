// Python boards to checked solver boards, and heuristic names to Heuristic values.
//
// Contract: called with the GIL held. A board is a sequence (not str/bytes) of N sequences of N
// ints, N >= 1; bools and floats are refused, other objects with __index__ (numpy integer
// scalars) are ints. Faults throw InputError worded for the user; the input is copied into
// tuples first, so Python code run by __index__ cannot change it under the conversion.
#pragma once

#include <nanobind/nanobind.h>

#include <optional>
#include <string>
#include <vector>

#include "src/solver/board.h"
#include "src/solver/options.h"

namespace korvane::solver_binding {

// The checked board; it may still be unsolvable.
solver::Board to_board(nanobind::handle board);

// to_board, then refuses an unsolvable board ("the board cannot be solved: ...").
solver::Board to_solvable_board(nanobind::handle board);

// A sequence of boards, each to_solvable_board; a fault names its board ("boards[3]: ...").
std::vector<solver::Board> to_solvable_boards(nanobind::handle boards);

// None is Heuristic::automatic; an unknown name is a ValueError listing the known ones.
solver::Heuristic to_heuristic(const std::optional<std::string>& name);

// Binds heuristic_names() (the names parse_heuristic knows, side-independent ones first, then by
// side, as the error text and the API list them) and is_solvable(board).
void init_convert(nanobind::module_& m);

}  // namespace korvane::solver_binding
