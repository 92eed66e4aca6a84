// The fast solver's solution as one string: the refusal of solutions too large to hold, made
// before any work, and the collection of the solver's pieces under a time limit.
//
// Contract: text_limit() is the most letters one solution may have: what one Python str can
// hold and a quarter of physical memory (the text exists twice for a moment: built natively,
// then copied into the str; both must fit in half of memory). solve_fast_text runs on a worker
// thread without the GIL.
#ifndef KORVANE_SOLVER_BINDING_FAST_TEXT_H_
#define KORVANE_SOLVER_BINDING_FAST_TEXT_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "src/solver/board.h"

namespace korvane::solver_binding {

std::uint64_t text_limit();

// Throws InputError::memory_error, pointing to iter_solve, when `letters` (a bound on the
// length) is over text_limit(); `what` names the text: "a fast solution of a side-9 board".
void require_text_fits(std::uint64_t letters, const std::string& what);

// The fast solution to the goal (without cells: the standard goal). Throws Stopped when `cancel` is
// set or the time limit (seconds; none where effective_time_limit makes it 0) passes.
std::string solve_fast_text(const solver::Board& board, const solver::Board& goal,
                            double time_limit, const std::atomic<bool>& cancel);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_FAST_TEXT_H_
