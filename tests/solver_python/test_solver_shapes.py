"""Boards of every shape and goals other than the standard one, through the API and the
command line: the forms a goal takes, solutions replayed on the tests' own rectangular mover,
optimal lengths against breadth-first search, and the command line's --goal."""

from __future__ import annotations

import random
import subprocess
import sys
from collections import deque

import korvane_solver as ks
import numpy as np
import pytest
from puzzle_model import flat, random_solvable
from solver_boards import every_shape

Rows = list[list[int]]
_OFFSETS = {"U": (-1, 0), "D": (1, 0), "L": (0, -1), "R": (0, 1)}


def _blank_last(rows: int, cols: int) -> Rows:
    cells = [*range(1, rows * cols), 0]
    return [cells[r * cols : (r + 1) * cols] for r in range(rows)]


def _blank_first(rows: int, cols: int) -> Rows:
    return [list(range(r * cols, (r + 1) * cols)) for r in range(rows)]


def _play(board: Rows, moves: str) -> Rows | None:
    """The board after the moves on a grid of any shape; None when one leaves it."""
    out = [list(row) for row in board]
    r, c = next((r, c) for r, row in enumerate(out) for c, v in enumerate(row) if v == 0)
    for letter in moves:
        nr, nc = r + _OFFSETS[letter][0], c + _OFFSETS[letter][1]
        if not (0 <= nr < len(out) and 0 <= nc < len(out[0])):
            return None
        out[r][c], out[nr][nc] = out[nr][nc], 0
        r, c = nr, nc
    return out


def _walk(board: Rows, steps: int, rng: random.Random) -> Rows:
    """The board after `steps` random legal moves of the blank."""
    for _ in range(steps):
        moved = None
        while moved is None:
            moved = _play(board, rng.choice("UDLR"))
        board = moved
    return board


def _distances(goal: Rows) -> dict[tuple[int, ...], int]:
    """Breadth-first search from the goal: every board that reaches it, and how far it is."""
    seen = {flat(goal): 0}
    queue = deque([goal])
    while queue:
        board = queue.popleft()
        for letter in "UDLR":
            child = _play(board, letter)
            if child is not None and flat(child) not in seen:
                seen[flat(child)] = seen[flat(board)] + 1
                queue.append(child)
    return seen


def test_a_goal_takes_every_form(rng: random.Random) -> None:
    board = random_solvable(3, rng)
    standard = ks.solve(board)
    for same in (None, "blank-last", _blank_last(3, 3), np.array(_blank_last(3, 3))):
        assert ks.solve(board, goal=same) == standard
    first = ks.solve(board, goal="blank-first")
    assert _play(board, first) == _blank_first(3, 3)
    assert ks.solve(board, goal=np.array(_blank_first(3, 3), dtype=np.uint8)) == first
    assert list(ks.iter_solve(board, goal="blank-first", chunk=3)) == [
        first[i : i + 3] for i in range(0, len(first), 3)
    ]
    assert ks.solve_many([board, board], goal="blank-first") == [first, first]


def test_blank_first_3x3_is_optimal(
    bfs_3x3: dict[tuple[int, ...], int], rng: random.Random
) -> None:
    # A blank-first board turned half round, tile t renamed 9 - t, is a blank-last one as far.
    for _ in range(30):
        board = _walk(_blank_first(3, 3), rng.randrange(40), rng)
        image = [[(9 - v) % 9 for v in reversed(row)] for row in reversed(board)]
        r = ks.search(board, goal="blank-first")
        assert _play(board, r.moves) == _blank_first(3, 3)
        assert (r.length, r.optimal) == (bfs_3x3[flat(image)], True)
        assert ks.lower_bound(board, "linear_conflict", goal="blank-first") <= r.length


@pytest.mark.parametrize("side", [3, 4, 6])
def test_any_goal_on_a_square_is_reached_by_the_fast_solver(side: int, rng: random.Random) -> None:
    # The blank off the corners: the standard goal, then the walk to it.
    goal = _blank_last(side, side)
    goal[-1][-1], goal[side // 2][side // 2] = goal[side // 2][side // 2], 0
    board = _walk(goal, 200, rng)
    assert _play(board, ks.solve(board, goal=goal, optimal=False)) == goal
    assert ks.is_solvable(board, goal=goal)


IS_SOLVABLE = [
    ([[1, 2, 3], [4, 0, 5]], None, True),
    ([[2, 1, 3], [4, 5, 0]], None, False),
    ([[1], [0], [2]], None, True),
    ([[2, 0, 1]], None, False),  # on a line the tiles keep their order
    ([[0, 2, 1]], [[2, 1, 0]], True),
    ([[1, 2, 3], [4, 5, 0]], "blank-first", True),
    ([[1, 2], [3, 0]], "blank-first", False),
]


@pytest.mark.parametrize(("board", "goal", "expected"), IS_SOLVABLE)
def test_is_solvable_on_every_shape_and_goal(board: Rows, goal: object, expected: bool) -> None:
    assert ks.is_solvable(board, goal=goal) is expected  # type: ignore[arg-type]


def test_lower_bounds_are_the_goals() -> None:
    board = [[1, 2, 3], [4, 5, 0]]
    assert ks.lower_bound(board) == 0
    assert ks.lower_bound(board, goal="blank-first") == 7  # each tile one cell on, 3 a row down
    assert ks.lower_bound(np.array(board), "linear_conflict", goal=_blank_first(2, 3)) == 7


@every_shape
@pytest.mark.parametrize(("rows", "cols"), [(2, 3), (3, 2)])
@pytest.mark.parametrize("goal_name", ["blank-last", "blank-first"])
def test_every_board_of_small_rectangles_is_solved_optimally(
    rows: int, cols: int, goal_name: str
) -> None:
    goal = _blank_last(rows, cols) if goal_name == "blank-last" else _blank_first(rows, cols)
    for cells, length in _distances(goal).items():
        board = [list(cells[r * cols : (r + 1) * cols]) for r in range(rows)]
        moves = ks.solve(board, goal=goal_name)
        assert _play(board, moves) == goal
        assert len(moves) == length


@pytest.mark.parametrize(("rows", "cols"), [(1, 9), (2, 7), (3, 7), (7, 3), (16, 5), (100, 40)])
def test_fast_solutions_of_rectangles_reach_the_goal(
    rows: int, cols: int, rng: random.Random
) -> None:
    for goal in (_blank_last(rows, cols), _blank_first(rows, cols)):
        board = _walk(goal, 500, rng)
        assert _play(board, ks.solve(board, goal=goal, optimal=False)) == goal


@every_shape
def test_solve_many_takes_boards_of_many_shapes(rng: random.Random) -> None:
    boards = [_walk(_blank_first(h, w), 30, rng) for h, w in [(2, 3), (3, 3), (4, 2), (5, 6)]]
    for board, moves in zip(boards, ks.solve_many(boards, goal="blank-first"), strict=True):
        assert _play(board, moves) == _blank_first(len(board), len(board[0]))


def _cli(*args: str) -> subprocess.CompletedProcess[str]:
    return subprocess.run(
        [sys.executable, "-P", "-m", "korvane_solver", *args],
        capture_output=True,
        text=True,
        timeout=60,
    )


def test_command_line_goal() -> None:
    out = _cli("--goal", "blank-first", "1 0 2/3 4 5/6 7 8", "0 1/2 3")
    assert (out.returncode, out.stdout, out.stderr) == (0, "L\n\n", "")
    out = _cli("--goal", "1 2/0 3", "1 2/3 0")
    assert (out.returncode, out.stdout) == (0, "L\n")
    out = _cli("--goal", "1 2/3 0", "1 2 3/4 5 6/7 0 8")
    assert (out.returncode, out.stdout) == (2, "error\n")
    assert out.stderr == (
        "korvane_solver: argument 1: goal has 2 rows of 2 cells, the board 3 rows of 3 cells: a"
        " goal has its board's shape\n"
    )
    out = _cli("--goal", "middle", "1 2/3 0")
    assert out.returncode == 2
    expected = "argument --goal: 'middle' is not a goal: expected blank-last or blank-first"
    assert expected in out.stderr


@every_shape
def test_command_line_rectangles() -> None:
    out = _cli("--goal", "blank-first", "0 1 2/3 4 5")
    assert (out.returncode, out.stdout, out.stderr) == (0, "\n", "")
    out = _cli("1 2 3/4 0 5")
    assert (out.returncode, out.stdout, out.stderr) == (0, "R\n", "")
