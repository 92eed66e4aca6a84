"""Bad boards and bad options: the exception and its exact text, at every entry point."""

from __future__ import annotations

import random
from collections.abc import Callable
from typing import Any

import korvane_solver as ks
import numpy as np
import pytest
from puzzle_model import apply, goal, random_permutation, random_solvable, solvable_by_parity
from solver_boards import HARD_4X4


def _iter_fast(board: Any, **options: Any) -> object:
    return ks.iter_solve(board, **options)


# Every entry point that reads one board; solve_many is checked with its index prefix below.
ENTRIES: dict[str, Callable[..., object]] = {
    "is_solvable": ks.is_solvable,
    "solve": ks.solve,
    "search": ks.search,
    "lower_bound": ks.lower_bound,
    "iter_solve": _iter_fast,
}


def _view(*shape: int) -> Any:
    """An int array of this shape that takes one cell of memory."""
    return np.lib.stride_tricks.as_strided(
        np.zeros(1, np.int64), shape=shape, strides=[0] * len(shape)
    )


BAD_BOARDS = [
    (5, TypeError, "board must be a sequence of rows, not int"),
    (None, TypeError, "board must be a sequence of rows, not NoneType"),
    ("1230", TypeError, "board must be a sequence of rows, not str"),
    ({0: [0]}, TypeError, "board must be a sequence of rows, not dict"),
    ([], ValueError, "board has no rows, expected at least 1"),
    ([1, 2], TypeError, "board row 0 must be a sequence of ints, not int"),
    ([[1, 2], "30"], TypeError, "board row 1 must be a sequence of ints, not str"),
    ([[1, 2, 3], [4, 5], [6, 7, 0]], TypeError, "board row 1 has 2 cells, expected 3"),
    # The first row sets the width; the first row of another is named.
    ([[1, 2], [3, 0], [4]], TypeError, "board row 2 has 1 cell, expected 2"),
    ([[1, 2, 3], [4, 5, 0], [6, 7]], TypeError, "board row 2 has 2 cells, expected 3"),
    ([[], [1]], ValueError, "board row 0 has no cells, expected at least 1"),
    ([[0]] * 70000, MemoryError, "board has 70000 rows, at most 65535"),
    ([[0] * 70000], MemoryError, "board rows have 70000 cells, at most 65535"),
    ([[1, 2, 3], [4, 5, 6]], ValueError, "cell (1, 2) holds 6, expected 0 to 5"),
    ([[1, 2], [3, 0.0]], TypeError, "cell (1, 1) must be an int, not float"),
    ([[1, True], [3, 0]], TypeError, "cell (0, 1) must be an int, not bool"),
    ([[1, 2], [3, None]], TypeError, "cell (1, 1) must be an int, not NoneType"),
    ([[1, 2], [3, "0"]], TypeError, "cell (1, 1) must be an int, not str"),
    ([[np.True_, 2], [3, 0]], TypeError, "cell (0, 0) must be an int, not numpy.bool"),
    ([[1, 2], [3, np.float64(0)]], TypeError, "cell (1, 1) must be an int, not numpy.float64"),
    ([[1, 2], [3, 4]], ValueError, "cell (1, 1) holds 4, expected 0 to 3"),
    ([[1, 2], [-1, 0]], ValueError, "cell (1, 0) holds -1, expected 0 to 3"),
    ([[1, 2], [3, 10**30]], ValueError, f"cell (1, 1) holds {10**30}, expected 0 to 3"),
    ([[1, 2], [np.int8(-3), 0]], ValueError, "cell (1, 0) holds -3, expected 0 to 3"),
    # Faults are reported in row order, whatever their kind.
    ([[9, 2], [3, 0.5]], ValueError, "cell (0, 0) holds 9, expected 0 to 3"),
    ([[1, 0.5], [3, 9]], TypeError, "cell (0, 1) must be an int, not float"),
    (
        [[1, 1], [3, 0]],
        ValueError,
        "tile 1 appears twice, at (0, 0) and (0, 1), and tile 2 is missing",
    ),
    (
        [[0, 2], [3, 0]],
        ValueError,
        "the blank appears twice, at (0, 0) and (1, 1), and tile 1 is missing",
    ),
    (
        [[1, 2, 3], [4, 5, 6], [7, 7, 7]],
        ValueError,
        "tile 7 appears twice, at (2, 0) and (2, 1), and the blank is missing",
    ),
    (np.zeros((2, 2)), TypeError, "board array must hold ints, not float64"),
    (np.zeros((2, 2), dtype=bool), TypeError, "board array must hold ints, not bool"),
    (np.zeros((1, 2, 2), dtype=int), ValueError, "board array must have 2 dimensions, not 3"),
    # A view of more cells than memory holds is refused before it becomes lists.
    (_view(70000, 70000), MemoryError, "board side 70000 is too large, at most 65535"),
    (_view(3, 70000), MemoryError, "board rows have 70000 cells, at most 65535"),
    (np.zeros((2, 0), dtype=int), ValueError, "board row 0 has no cells, expected at least 1"),
    (
        np.array([[1, 2], [3, 3]], dtype=np.uint8),
        ValueError,
        "tile 3 appears twice, at (1, 0) and (1, 1), and the blank is missing",
    ),
]


@pytest.mark.parametrize("entry", ENTRIES)
@pytest.mark.parametrize(("board", "error", "text"), BAD_BOARDS)
def test_bad_board_is_refused(entry: str, board: Any, error: type[Exception], text: str) -> None:
    with pytest.raises(error) as raised:
        ENTRIES[entry](board)
    assert type(raised.value) is error
    assert str(raised.value) == text


# A 2x2 board and a goal that is not one of it: the exception and its text.
BAD_GOALS = [
    (5, TypeError, "goal must be a str, a board or None, not int"),
    (b"blank-first", TypeError, "goal must be a str, a board or None, not bytes"),
    (
        "middle",
        ValueError,
        "unknown goal 'middle', expected one of: blank-last, blank-first (or a board, or None for"
        " blank-last)",
    ),
    (
        [[1, 2, 3, 0]],
        ValueError,
        "goal has 1 row of 4 cells, the board 2 rows of 2 cells: a goal has its board's shape",
    ),
    ([[1, 2], [3]], TypeError, "goal row 1 has 1 cell, expected 2"),
    ([], ValueError, "goal has no rows, expected at least 1"),
    ([[1, 2], [3, 0.0]], TypeError, "goal: cell (1, 1) must be an int, not float"),
    ([[1, 2], [3, 4]], ValueError, "goal: cell (1, 1) holds 4, expected 0 to 3"),
    (
        [[1, 1], [3, 0]],
        ValueError,
        "goal: tile 1 appears twice, at (0, 0) and (0, 1), and tile 2 is missing",
    ),
    (np.zeros((2, 2)), TypeError, "goal array must hold ints, not float64"),
    (np.zeros(4, dtype=int), ValueError, "goal array must have 2 dimensions, not 1"),
]


@pytest.mark.parametrize("entry", ENTRIES)
@pytest.mark.parametrize(("bad", "error", "text"), BAD_GOALS)
def test_bad_goal_is_refused(entry: str, bad: Any, error: type[Exception], text: str) -> None:
    with pytest.raises(error) as raised:
        ENTRIES[entry]([[1, 2], [3, 0]], goal=bad)
    assert type(raised.value) is error
    assert str(raised.value) == text


def test_solve_many_goal_of_another_shape_is_that_boards_error() -> None:
    goal_2x2 = [[0, 1], [2, 3]]
    answers = ks.solve_many([[[1, 0], [2, 3]], goal(3)], goal=goal_2x2, return_exceptions=True)
    assert answers[0] == "L"
    assert isinstance(answers[1], ValueError)
    assert str(answers[1]) == (
        "goal has 2 rows of 2 cells, the board 3 rows of 3 cells: a goal has its board's shape"
    )
    with pytest.raises(ValueError, match="^unknown goal"):
        ks.solve_many([goal(2)], goal="blank")


@pytest.mark.parametrize("entry", ENTRIES)
@pytest.mark.parametrize("shape", [(65535, 65535), (40000, 60000)])
def test_array_too_large_as_lists_is_refused_up_front(entry: str, shape: tuple[int, int]) -> None:
    with pytest.raises(MemoryError, match=r"^an array of \d+ cells needs about \d+ MB as lists"):
        ENTRIES[entry](_view(*shape))


def test_boards_array_too_large_as_lists_is_refused_up_front() -> None:
    with pytest.raises(MemoryError, match=r"^an array of \d+ cells needs about"):
        ks.solve_many(_view(10**6, 1000, 1000))


# A board among others that cannot be answered, and what solve() raises for it alone.
MANY_FAULTS: list[tuple[Any, dict[str, Any], type[Exception], str]] = [
    ([[1, 2], [3, 0.0]], {}, TypeError, "cell (1, 1) must be an int, not float"),
    (np.zeros((2, 2)), {}, TypeError, "board array must hold ints, not float64"),
    ([[2, 1], [3, 0]], {"optimal": False}, ValueError, "the board cannot be solved: its cells"),
    # A 3x3 among 4x4s: the heuristic serves the others.
    (goal(3), {"heuristic": "pdb_663"}, ks.UnsupportedError, "heuristic pdb_663 is for 4x4"),
    (HARD_4X4, {"heuristic": "manhattan", "time_limit": 0.3}, TimeoutError, "no solution within"),
]


@pytest.mark.parametrize(("bad", "options", "error", "text"), MANY_FAULTS)
def test_solve_many_names_the_board_or_returns_its_error(
    bad: Any, options: dict[str, Any], error: type[Exception], text: str
) -> None:
    good = [apply(goal(4), "UL"), apply(goal(4), "U")]
    boards = [good[0], bad, good[1]]
    with pytest.raises(error) as raised:
        ks.solve(bad, **options)
    alone = raised.value
    assert str(alone).startswith(text)
    with pytest.raises(error) as raised:
        ks.solve_many(boards, threads=2, **options)
    assert type(raised.value) is type(alone)
    assert str(raised.value) == f"boards[1]: {alone}"
    # Every answer, and in the failed board's place the error solve() gives.
    answers = ks.solve_many(boards, threads=2, return_exceptions=True, **options)
    assert answers[0::2] == [ks.solve(b, **options) for b in good]
    assert type(answers[1]) is type(alone) and str(answers[1]) == str(alone)


def test_solve_many_return_exceptions_is_a_bool() -> None:
    with pytest.raises(TypeError) as raised:
        ks.solve_many([goal(2)], return_exceptions=1)  # type: ignore[call-overload]
    assert str(raised.value) == "return_exceptions must be a bool, not int"


UNSOLVABLE = [
    (
        [[2, 1], [3, 0]],
        "an odd permutation of the goal but the blank is 0 moves from its goal cell, an even",
    ),
    (
        [[1, 2, 3], [4, 5, 6], [8, 7, 0]],
        "an odd permutation of the goal but the blank is 0 moves from its goal cell, an even",
    ),
    (
        [[1, 2, 3], [4, 5, 6], [8, 0, 7]],
        "an even permutation of the goal but the blank is 1 move from its goal cell, an odd",
    ),
    (
        [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 15, 14, 0]],
        "an odd permutation of the goal but the blank is 0 moves from its goal cell, an even",
    ),
]


def _solve_one_of_many(board: Any) -> object:
    return ks.solve_many([goal(2), board])


@pytest.mark.parametrize(("board", "why"), UNSOLVABLE)
@pytest.mark.parametrize("entry", [ks.solve, ks.search, _iter_fast, _solve_one_of_many])
def test_unsolvable_board_is_refused_with_the_reason(
    entry: Callable[[Any], object], board: Any, why: str
) -> None:
    with pytest.raises(ValueError) as raised:
        entry(board)
    prefix = "boards[1]: " if entry is _solve_one_of_many else ""
    assert str(raised.value) == (
        f"{prefix}the board cannot be solved: its cells are {why} number"
        " (every move changes both parities)"
    )


@pytest.mark.parametrize("entry", [ks.solve, ks.search, _iter_fast, ks.is_solvable])
def test_board_that_cannot_reach_the_goal_is_refused_naming_it(
    entry: Callable[..., object],
) -> None:
    board = [[1, 2, 3], [4, 5, 6], [7, 8, 0]]
    if entry is ks.is_solvable:
        assert not ks.is_solvable(board, goal=[[1, 2, 3], [4, 5, 6], [8, 7, 0]])
        assert ks.is_solvable(board, goal="blank-first")
        return
    with pytest.raises(ValueError) as raised:
        entry(board, goal=[[1, 2, 3], [4, 5, 6], [8, 7, 0]])
    assert str(raised.value) == (
        "the board cannot be solved to the goal 1 2 3/4 5 6/8 7 0: its cells are an odd"
        " permutation of the goal but the blank is 0 moves from its goal cell, an even number"
        " (every move changes both parities)"
    )


@pytest.mark.parametrize("side", [1, 2, 3, 4, 5, 6])
def test_is_solvable_matches_the_parity_rule(side: int, rng: random.Random) -> None:
    boards = [random_permutation(side, rng) for _ in range(200)]
    assert [ks.is_solvable(b) for b in boards] == [solvable_by_parity(b) for b in boards]


def test_accepted_forms_of_a_board(rng: random.Random) -> None:
    board = random_solvable(3, rng)
    expected = ks.solve(board)
    forms = [
        tuple(tuple(row) for row in board),
        [tuple(row) for row in board],
        np.array(board),
        np.array(board, dtype=np.uint8),
        np.array(board, dtype=np.int32),
        [[np.int64(v) for v in row] for row in board],
        [np.array(row, dtype=np.int16) for row in board],
    ]
    assert [ks.solve(f) for f in forms] == [expected] * len(forms)
    assert ks.solve([range(1, 4), range(4, 7), [7, 8, 0]]) == ""


def test_board_changed_by_index_does_not_change_the_conversion() -> None:
    # __index__ runs Python code in the middle of the conversion; emptying the rows then must
    # neither crash nor change the board being read.
    rows: list[list[Any]] = []

    class Sneaky:
        def __index__(self) -> int:
            for row in rows:
                row.clear()
            return 1

    rows.extend([[Sneaky(), 2, 3], [4, 5, 6], [7, 8, 0]])
    assert ks.solve(rows) == ""


FAST_ONLY = "applies to the search (optimal=True), not the fast solver"
BAD_OPTIONS: list[tuple[Callable[..., object], dict[str, Any], type[Exception], str]] = [
    (ks.solve, {"optimal": 1}, TypeError, "optimal must be a bool or None, not int"),
    # A type named like a builtin is named with its module.
    (ks.solve, {"optimal": np.True_}, TypeError, "optimal must be a bool or None, not numpy.bool"),
    # A proof and a bound: one or the other.
    (
        ks.search,
        {"optimal": True, "weight": 2},
        ValueError,
        "optimal=True asks for a proven optimal solution and weight=2 for one up to that many"
        " times as long: give one of them",
    ),
    (ks.solve, {"weight": "2"}, TypeError, "weight must be a real number or None, not str"),
    (ks.solve, {"weight": True}, TypeError, "weight must be a real number or None, not bool"),
    (ks.solve, {"weight": 0.5}, ValueError, "weight must be a finite number >= 1, not 0.5"),
    (
        ks.search,
        {"weight": float("nan")},
        ValueError,
        "weight must be a finite number >= 1, not nan",
    ),
    (
        ks.solve_many,
        {"weight": float("inf")},
        ValueError,
        "weight must be a finite number >= 1, not inf",
    ),
    # An int past every float is as large as a float can be: too large for a weight.
    (
        ks.solve,
        {"weight": 10**400},
        ValueError,
        f"weight must be a finite number >= 1, not {10**400}",
    ),
    (
        ks.search,
        {"weight": -(10**400)},
        ValueError,
        f"weight must be a finite number >= 1, not {-(10**400)}",
    ),
    (ks.solve, {"time_limit": 0}, ValueError, "time_limit must be positive, not 0"),
    (
        ks.solve,
        {"time_limit": -(10**400)},
        ValueError,
        f"time_limit must be positive, not {-(10**400)}",
    ),
    (ks.solve, {"time_limit": -1.5}, ValueError, "time_limit must be positive, not -1.5"),
    (
        ks.search,
        {"time_limit": "1"},
        TypeError,
        "time_limit must be a number of seconds or None, not str",
    ),
    (ks.solve, {"heuristic": 3}, TypeError, "heuristic must be a str or None, not int"),
    (
        ks.lower_bound,
        {"heuristic": b"manhattan"},
        TypeError,
        "heuristic must be a str or None, not bytes",
    ),
    (
        lambda _board, **o: ks.prepare(**o),
        {"heuristic": None},
        TypeError,
        "heuristic must be a str, not NoneType",
    ),
    (ks.solve, {"optimal": False, "weight": 2}, ValueError, f"weight {FAST_ONLY}"),
    (ks.search, {"optimal": False, "heuristic": "manhattan"}, ValueError, f"heuristic {FAST_ONLY}"),
    (
        ks.iter_solve,
        {"optimal": False, "heuristic": "manhattan"},
        ValueError,
        f"heuristic {FAST_ONLY}",
    ),
    (ks.solve_many, {"optimal": False, "weight": 1}, ValueError, f"weight {FAST_ONLY}"),
    (ks.iter_solve, {"chunk": 0}, ValueError, "chunk must be at least 1, not 0"),
    (
        ks.iter_solve,
        {"chunk": 2**64},
        ValueError,
        f"chunk must be at most {2**63 - 1}, not {2**64}",
    ),
    (ks.iter_solve, {"chunk": 1.0}, TypeError, "chunk must be an int, not float"),
    (
        ks.iter_solve,
        {"optimal": False, "time_limit": 1},
        ValueError,
        "time_limit does not apply to a streamed fast solution: close it to stop",
    ),
    (ks.solve_many, {"threads": 0}, ValueError, "threads must be at least 1, not 0"),
    (
        ks.solve_many,
        {"threads": -(2**64)},
        ValueError,
        f"threads must be at least 1, not {-(2**64)}",
    ),
    (
        ks.solve_many,
        {"threads": 2**64},
        ValueError,
        f"threads must be at most {2**63 - 1}, not {2**64}",
    ),
    (ks.solve_many, {"threads": "2"}, TypeError, "threads must be an int, not str"),
]


@pytest.mark.parametrize(("entry", "options", "error", "text"), BAD_OPTIONS)
def test_bad_option_is_refused(
    entry: Callable[..., object], options: dict[str, Any], error: type[Exception], text: str
) -> None:
    subject: object = [goal(3)] if entry is ks.solve_many else goal(3)
    with pytest.raises(error) as raised:
        entry(subject, **options)
    assert type(raised.value) is error
    assert str(raised.value) == text


# A lone surrogate has no UTF-8 form: unknown all the same.
@pytest.mark.parametrize("name", ["euclid", "\ud800", "automatic"])
@pytest.mark.parametrize("entry", [ks.solve, ks.search, ks.lower_bound, ks.prepare])
def test_unknown_heuristic_lists_the_known_ones(entry: Callable[..., object], name: str) -> None:
    args: tuple[object, ...] = () if entry is ks.prepare else (goal(3),)
    with pytest.raises(ValueError) as raised:
        entry(*args, heuristic=name)
    assert str(raised.value) == (
        f"unknown heuristic {name!r}, expected one of: {', '.join(ks.HEURISTICS)}"
        " (or None to choose automatically)"
    )


UNSUPPORTED = [
    (lambda: ks.solve(goal(3), heuristic="pdb_555"), "heuristic pdb_555 is for 4x4 boards"),
    (
        lambda: ks.search(goal(4), heuristic="distance_table"),
        "heuristic distance_table is for boards of side 1 to 3",
    ),
    (lambda: ks.solve(goal(9), heuristic="pdb_5x5"), "heuristic pdb_5x5 is for 5x5 boards"),
    (lambda: ks.lower_bound(goal(5), "pdb_663"), "heuristic pdb_663 is for 4x4 boards"),
]


@pytest.mark.parametrize(("call", "text"), UNSUPPORTED)
def test_unsupported_request_is_its_own_value_error(call: Callable[[], object], text: str) -> None:
    # A ValueError still, for the code that catches that; its own class, for the code that
    # tells a request the solver cannot serve from a bad board.
    with pytest.raises(ks.UnsupportedError) as raised:
        call()
    assert isinstance(raised.value, ValueError)
    assert str(raised.value) == text
    assert repr(ks.UnsupportedError) == "<class 'korvane_solver.UnsupportedError'>"


@pytest.mark.parametrize("boards", [5, "boards", None])
def test_solve_many_wants_an_iterable(boards: Any) -> None:
    with pytest.raises(TypeError) as raised:
        ks.solve_many(boards)
    assert str(raised.value) == f"boards must be an iterable of boards, not {type(boards).__name__}"


def test_options_are_keyword_only() -> None:
    with pytest.raises(TypeError):
        ks.solve(goal(3), True)  # type: ignore[misc]


def test_time_limit_past_every_float_is_none(rng: random.Random) -> None:
    board = random_solvable(3, rng)
    assert ks.solve(board, time_limit=10**400) == ks.solve(board, time_limit=float("inf"))
    assert ks.solve(board, optimal=False, time_limit=10**400) == ks.solve(board, optimal=False)


def test_numpy_numbers_serve_as_options(rng: random.Random) -> None:
    board = random_solvable(3, rng)
    assert ks.solve(board, weight=np.float64(2), time_limit=np.int64(10)) == ks.solve(
        board, weight=2
    )
    assert list(ks.iter_solve(board, chunk=np.int32(4))) == list(ks.iter_solve(board, chunk=4))
    assert ks.solve_many([board], threads=np.int64(2)) == [ks.solve(board)]
