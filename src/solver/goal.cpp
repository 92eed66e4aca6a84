// Goals: names, checks and texts, the symmetries that carry corner goals onto the standard one,
// and the walk that lets the fast solver reach any goal.
#include "src/solver/goal.h"

#include <algorithm>
#include <vector>

#include "src/common/board_rules.h"
#include "src/solver/board_check.h"

namespace korvane::solver {
namespace {

struct NamedGoalInfo {
  GoalName goal;
  std::string_view name;
};

// Both parse_goal_name and the list in unknown_goal_error read this table, so a name added here is
// accepted and advertised together. goal_name spells its own texts and has to be kept in step by
// hand.
constexpr NamedGoalInfo kNames[] = {
    {GoalName::blank_last, "blank-last"},
    {GoalName::blank_first, "blank-first"},
};

std::string rows_text(common::Shape shape) {
  return std::to_string(shape.rows) + (shape.rows == 1 ? " row of " : " rows of ") +
         std::to_string(shape.cols) + (shape.cols == 1 ? " cell" : " cells");
}

// True for an empty span too, so goal_name deals with a goal without cells before it asks.
bool is_blank_first(std::span<const std::uint32_t> cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] != i) return false;
  }
  return true;
}

// Gives cells.size() when there is no 0, which is no valid cell: callers pass a checked goal that
// has its cells.
std::size_t blank_of(std::span<const std::uint32_t> cells) {
  return static_cast<std::size_t>(std::find(cells.begin(), cells.end(), 0u) - cells.begin());
}

// The cell that `cell` goes to under the symmetry.
std::size_t image(common::Shape shape, Symmetry symmetry, std::size_t cell) {
  // A half turn is both flips at once, so rotate_180 takes both branches. On 3x3 it sends cell 1
  // (row 0, column 1) to row 2, column 1, which is cell 7.
  std::size_t r = shape.row_of(cell), c = shape.col_of(cell);
  if (symmetry == Symmetry::rotate_180 || symmetry == Symmetry::mirror_rows) r = shape.rows - 1 - r;
  if (symmetry == Symmetry::rotate_180 || symmetry == Symmetry::mirror_columns) {
    c = shape.cols - 1 - c;
  }
  return r * shape.cols + c;
}

// The board whose tiles are renamed so that `from` becomes `to`: each cell's value v becomes the
// value `to` holds where `from` holds v (the blank stays the blank when both hold it there).
Board relabelled(const Board& board, std::span<const std::uint32_t> from,
                 std::span<const std::uint32_t> to) {
  // Indexed by tile value, not by cell: `from` has to be a permutation of 0 to n - 1, or entries
  // would be missed or written out of range.
  std::vector<std::uint32_t> name(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) name[from[i]] = to[i];
  Board out{board.rows, board.cols, std::vector<std::uint32_t>(board.cells.size())};
  for (std::size_t i = 0; i < board.cells.size(); ++i) out.cells[i] = name[board.cells[i]];
  return out;
}

std::vector<std::uint32_t> standard_cells(std::size_t n) {
  std::vector<std::uint32_t> cells(n);
  // The last cell is left at the 0 the vector was filled with, which is the blank.
  for (std::size_t i = 0; i + 1 < n; ++i) cells[i] = static_cast<std::uint32_t>(i + 1);
  return cells;
}

// The symmetry that carries the goal's blank onto the last cell; false when it is in no corner.
bool corner_symmetry(const Board& goal, Symmetry& out) {
  const common::Shape shape = goal.shape();
  const std::size_t blank = blank_of(goal.cells);
  const bool top = shape.row_of(blank) == 0, bottom = shape.row_of(blank) + 1 == shape.rows;
  const bool left = shape.col_of(blank) == 0, right = shape.col_of(blank) + 1 == shape.cols;
  // On a single row or column a blank can be both top and bottom, or both left and right. Testing
  // bottom and right first gives identity to a blank already in the last cell, and one flip to a
  // blank at the other end.
  if (bottom && right) {
    out = Symmetry::identity;
  } else if (top && right) {
    out = Symmetry::mirror_rows;
  } else if (bottom && left) {
    out = Symmetry::mirror_columns;
  } else if (top && left) {
    out = Symmetry::rotate_180;
  } else {
    // `out` is left unset here, so a caller may read it only after true.
    return false;
  }
  return true;
}

// The blank's way from the last cell to `cell`: left along the bottom row, then up.
std::string walk_path(common::Shape shape, std::size_t cell) {
  // For cell 4 of a 3x3 board this gives one 'L' and one 'U', so "LU".
  std::string path(shape.cols - 1 - shape.col_of(cell), 'L');
  path.append(shape.rows - 1 - shape.row_of(cell), 'U');
  return path;
}

}  // namespace

bool parse_goal_name(std::string_view name, GoalName& out) {
  for (const NamedGoalInfo& info : kNames) {
    if (info.name == name) {
      out = info.goal;
      return true;
    }
  }
  return false;
}

std::string unknown_goal_error(std::string_view shown) {
  std::string known;
  for (const NamedGoalInfo& info : kNames) {
    known += (known.empty() ? "" : ", ") + std::string(info.name);
  }
  return "unknown goal " + std::string(shown) + ", expected one of: " + known +
         " (or a board, or None for blank-last)";
}

Board named_goal(common::Shape shape, GoalName name) {
  if (name == GoalName::blank_last) return {};
  Board goal{shape.rows, shape.cols, std::vector<std::uint32_t>(shape.cells())};
  for (std::size_t i = 0; i < goal.cells.size(); ++i) goal.cells[i] = static_cast<std::uint32_t>(i);
  return goal;
}

Board normalized_goal(Board goal) {
  // Takes the same form as named_goal gives blank-last, so later code has only to test for empty
  // cells.
  if (!goal.cells.empty() && common::is_goal(std::span<const std::uint32_t>(goal.cells))) {
    return {};
  }
  return goal;
}

std::string goal_name(const Board& goal) {
  if (goal.cells.empty() || common::is_goal(std::span<const std::uint32_t>(goal.cells))) {
    return "blank-last";
  }
  if (is_blank_first(goal.cells)) return "blank-first";
  std::string text;
  for (std::size_t i = 0; i < goal.cells.size(); ++i) {
    if (i > 0) text += goal.shape().col_of(i) == 0 ? "/" : " ";
    text += std::to_string(goal.cells[i]);
  }
  return text;
}

std::string goal_shape_error(common::Shape board, common::Shape goal) {
  if (board == goal) return {};
  return "goal has " + rows_text(goal) + ", the board " + rows_text(board) +
         ": a goal has its board's shape";
}

std::string goal_fault(const std::string& board_fault) {
  return board_fault.empty() ? board_fault : "goal: " + board_fault;
}

std::string goal_error(common::Shape board, const Board& goal) {
  // Only a goal with no cells and no dimensions passes as the standard one; an empty goal that
  // claims a shape goes through the checks below.
  if (goal.cells.empty() && goal.rows == 0 && goal.cols == 0) return {};
  std::string why = goal_shape_error(board, goal.shape());
  // The values are checked only once the shape agrees, so a goal of another shape is reported for
  // its shape alone.
  if (why.empty()) why = goal_fault(board_error(goal));
  return why;
}

std::string unsolvable_to(const Board& board, const Board& goal) {
  const std::span<const std::uint32_t> cells(goal.cells);
  // Tested in place rather than through normalized_goal, which takes its board by value and would
  // copy the cells.
  const bool standard = cells.empty() || common::is_goal(cells);
  const std::span<const std::uint32_t> to = standard ? std::span<const std::uint32_t>() : cells;
  // Nothing is allocated for a board that reaches its goal (solve_many checks thousands).
  if (common::solvable_between(board.shape(), std::span<const std::uint32_t>(board.cells), to)) {
    return {};
  }
  return unsolvable_reason(board, to, standard ? "" : goal_name(goal));
}

char mapped_letter(Symmetry symmetry, char letter) {
  const bool rows = symmetry == Symmetry::rotate_180 || symmetry == Symmetry::mirror_rows;
  const bool columns = symmetry == Symmetry::rotate_180 || symmetry == Symmetry::mirror_columns;
  switch (letter) {
    case 'U':
      return rows ? 'D' : 'U';
    case 'D':
      return rows ? 'U' : 'D';
    case 'L':
      return columns ? 'R' : 'L';
    case 'R':
      return columns ? 'L' : 'R';
    default:
      return letter;
  }
}

void map_letters(Symmetry symmetry, std::span<char> letters) {
  if (symmetry == Symmetry::identity) return;
  for (char& letter : letters) letter = mapped_letter(symmetry, letter);
}

Reduced reduce(const Board& board, const Board& goal) {
  const Board normal = normalized_goal(goal);
  if (normal.cells.empty()) return {board, {}, Symmetry::identity};
  const common::Shape shape = board.shape();
  Symmetry symmetry;
  // The symmetry was not set on this path, so identity is given explicitly.
  if (!corner_symmetry(normal, symmetry)) return {board, normal, Symmetry::identity};
  // Both boards carried by the symmetry, then renamed so that the goal reads 1, 2, ... in row
  // order, the blank last.
  const std::size_t n = shape.cells();
  Board moved{shape.rows, shape.cols, std::vector<std::uint32_t>(n)};
  std::vector<std::uint32_t> moved_goal(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t to = image(shape, symmetry, i);
    moved.cells[to] = board.cells[i];
    moved_goal[to] = normal.cells[i];
  }
  // Example on 2x2 with the goal 0 1/2 3: the half turn makes the goal 3 2/1 0, so 3 is renamed 1
  // and 1 is renamed 3. The board 1 0/2 3 becomes 3 2/0 1 and then 1 2/0 3. Its solution R maps
  // back to L, which takes the original board to its goal.
  return {relabelled(moved, moved_goal, standard_cells(n)), {}, symmetry};
}

Walked walk_to_goal(const Board& board, const Board& goal) {
  const Board normal = normalized_goal(goal);
  if (normal.cells.empty()) return {board, ""};
  const common::Shape shape = board.shape();
  Walked out;
  // Corner goals get a walk here as well; a caller that wants none for them runs reduce first.
  out.path = walk_path(shape, blank_of(normal.cells));
  // The standard goal after the path.
  std::vector<std::uint32_t> walked = standard_cells(shape.cells());
  std::size_t at = shape.cells() - 1;
  for (const char letter : out.path) {
    // The path never leaves the board: it has just as many L as columns to cross, then as many U
    // as rows.
    const std::size_t to = letter == 'L' ? at - 1 : at - shape.cols;
    walked[at] = walked[to];
    walked[to] = 0;
    at = to;
  }
  // With the goal 1 2 3/4 0 5/6 7 8 the path LU turns the standard goal into 1 2 3/4 0 6/7 5 8, so
  // tile 5 is renamed 6, 6 becomes 7 and 7 becomes 5. Solving the renamed board and then playing
  // the path ends on that layout, which is the goal under its new names.
  out.board = relabelled(board, normal.cells, walked);
  return out;
}

std::size_t walk_length(const Board& goal) {
  const Board normal = normalized_goal(goal);
  Symmetry symmetry;
  // corner_symmetry is called only for its answer; the symmetry it finds is not used.
  if (normal.cells.empty() || corner_symmetry(normal, symmetry)) return 0;
  return walk_path(normal.shape(), blank_of(normal.cells)).size();
}

}  // namespace korvane::solver
