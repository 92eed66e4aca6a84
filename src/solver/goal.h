// Goals: the board a search or a solution ends on. A goal is a Board of the searched board's
// shape; one without cells stands for the standard goal (blank-last: 1 to rows*cols-1 in row
// order, the blank last). Named goals, their checks and texts, and the two ways the solver meets
// a goal other than the standard one: a goal whose blank is in a corner is carried onto the
// standard goal by a symmetry of the rectangle and a relabelling of the tiles (reduce), so that
// every search and table made for the standard goal serves it, the letters mapped back; for the
// fast solver, which reaches only the standard goal, any goal is the standard goal with the blank
// walked to the goal's blank cell along a fixed path, after a relabelling (walk_to_goal).
//
// Contract: texts are the ones users see, worded once here. Functions taking a board and a goal
// expect a checked board and a goal that goal_error accepts for it; nothing throws but
// std::bad_alloc.
#ifndef KORVANE_SOLVER_GOAL_H_
#define KORVANE_SOLVER_GOAL_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "src/common/shape.h"
#include "src/solver/board.h"

namespace korvane::solver {

enum class GoalName : std::uint8_t {
  blank_last,   // the standard goal
  blank_first,  // 0 then 1 to rows*cols-1 in row order
};

// False when the name ("blank-last", "blank-first") names no goal.
bool parse_goal_name(std::string_view name, GoalName& out);
// "unknown goal 'x', expected one of: blank-last, blank-first (or a board, or None for
// blank-last)"; `shown` is the name as the caller wrote it.
std::string unknown_goal_error(std::string_view shown);

// The goal a name stands for on a shape (blank-last: the Board without cells).
Board named_goal(common::Shape shape, GoalName name);

// The goal as the solver keeps it: the standard goal written out becomes the Board without
// cells, so that it takes the standard goal's ways.
Board normalized_goal(Board goal);

// How texts name a goal: "blank-last", "blank-first", else its rows ("1 2 3/4 0 5").
std::string goal_name(const Board& goal);

// "" for a goal of the board's shape whose values are a permutation; else why not: "goal has 3
// rows of 2 cells, the board 2 rows of 3 cells: a goal has its board's shape", or "goal: " and
// board_check's text of its first fault ("goal: tile 1 appears twice, ...").
std::string goal_error(common::Shape board, const Board& goal);
// The two parts of goal_error, for the bindings, which read a goal's values as a board's.
std::string goal_shape_error(common::Shape board, common::Shape goal);
std::string goal_fault(const std::string& board_fault);

// "" when the board reaches the goal; else board_check's unsolvable_reason, which names any goal
// but the standard one ("the board cannot be solved to the goal blank-first: ...").
std::string unsolvable_to(const Board& board, const Board& goal);

// A symmetry of the rectangle that carries one corner onto the bottom-right cell, and how it
// maps the letters: each is its own inverse.
enum class Symmetry : std::uint8_t {
  identity,
  rotate_180,      // U<->D and L<->R
  mirror_rows,     // the rows upside down: U<->D
  mirror_columns,  // the columns left to right: L<->R
};

char mapped_letter(Symmetry symmetry, char letter);
// The letters of the searched board's solution as the letters of the board handed in, in place.
void map_letters(Symmetry symmetry, std::span<char> letters);

// A request as the solver runs it: `board` searched to `goal`, its letters mapped back by
// `symmetry`. A goal with the blank in a corner is reduced onto the standard goal (`goal` without
// cells); another keeps its goal and the board as it was.
struct Reduced {
  Board board;
  Board goal;
  Symmetry symmetry = Symmetry::identity;
};
Reduced reduce(const Board& board, const Board& goal);

// For the fast solver: `board` relabelled so that reaching the standard goal and then playing
// `path` (the blank's way from the last cell to the goal's blank cell, left along the bottom row
// and then up its column) reaches the goal. The path is "" for the standard goal.
struct Walked {
  Board board;
  std::string path;
};
Walked walk_to_goal(const Board& board, const Board& goal);

// How long that path is for a goal that reduce() keeps: 0 for the standard goal and the goals
// with the blank in a corner, which the fast solver reaches by their symmetry.
std::size_t walk_length(const Board& goal);

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_GOAL_H_
