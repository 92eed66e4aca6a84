// Python boards to checked solver boards, and heuristic names to Heuristic values.
//
// Contract: called with the GIL held; the entries take None for a board, which these refuse
// with the others' texts. A board is a sequence (not str/bytes) of rows, rows >= 1, each a
// sequence of the same number of ints, at least 1; bools and floats are refused, other objects
// with __index__ (numpy integer scalars) are ints. A goal is None (the standard goal), a name
// ("blank-last", "blank-first") or a board of the board's shape. Faults throw InputError worded
// for the user (a goal's "goal ..." or "goal: ..."); the input is copied into tuples first, so
// Python code run by __index__ cannot change it under the conversion.
#ifndef KORVANE_SOLVER_BINDING_CONVERT_H_
#define KORVANE_SOLVER_BINDING_CONVERT_H_

#include <nanobind/nanobind.h>

#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include "src/common/shape.h"
#include "src/solver/board.h"
#include "src/solver/goal.h"
#include "src/solver/options.h"

namespace korvane::solver_binding {

// The checked board; it may still be unsolvable.
solver::Board to_board(nanobind::handle board);

// For numpy arrays, checked before they are turned into lists: to_board's rules on the number of
// rows and columns (with its texts; `subject` "board" or "goal"), and an array of `cells` too
// large to hold as lists (MemoryError).
void check_shape(std::size_t rows, std::size_t cols, const std::string& subject);
void check_array_size(std::size_t cells);

// A goal as the caller gave it, read once: None, a name, or a board (checked as boards are, its
// texts naming the goal). for_shape() gives it for a board of that shape: a named goal on any
// shape, a board only on its own (else InputError, a ValueError, with goal_shape_error's text).
class GoalOption {
 public:
  explicit GoalOption(nanobind::handle goal);
  solver::Board for_shape(common::Shape shape) const;

 private:
  enum class Kind { standard, named, board } kind_ = Kind::standard;
  solver::GoalName name_ = solver::GoalName::blank_last;
  solver::Board board_;
};

// A board and its goal, both checked; the board may still not reach the goal.
struct Request {
  solver::Board board;
  solver::Board goal;  // without cells: the standard goal
};
Request to_request(nanobind::handle board, const GoalOption& goal);

// to_request, then refuses a board that cannot reach its goal ("the board cannot be solved:
// ...").
Request to_solvable_request(nanobind::handle board, const GoalOption& goal);

// A sequence of boards (anything else is a TypeError), each to_solvable_request: a board's fault
// (InputError) is kept in its place, faults[i], for the caller to raise or hand back; Python
// errors raised by the objects themselves propagate.
struct CheckedBoards {
  std::vector<Request> requests;           // empty where faults[i] is set
  std::vector<std::exception_ptr> faults;  // one per board, null for a sound one
};
CheckedBoards to_solvable_boards(nanobind::handle boards, const GoalOption& goal);

// None is Heuristic::automatic; a name that is not a str is a TypeError, an unknown one (or one
// with no UTF-8 form) a ValueError listing the known ones.
solver::Heuristic to_heuristic(nanobind::handle name);

// A str as UTF-8; surrogates that os.fsdecode made stand for their bytes again.
std::string to_text(nanobind::handle text);

// The options of a search (time_limit 0: none), checked by SearchOptions::check; `cancel`
// stops it; the goal is the caller's to set. The cache directory comes as bytes, as os.fsencode
// gives it: a name the file system takes need not be UTF-8 (b"": one where no table is read).
solver::SearchOptions to_options(nanobind::handle heuristic, double weight, double time_limit,
                                 nanobind::bytes cache_directory, const std::atomic<bool>& cancel);

// Binds heuristics() (the HeuristicInfo of every heuristic a caller names, in the table's order:
// side-independent ones first, then by side, as the error text lists them),
// is_solvable(board, goal) and the array checks.
void init_convert(nanobind::module_& m);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_CONVERT_H_
