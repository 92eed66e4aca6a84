"""The anytime search: its options' rules, and results that are valid and claim only what they
prove (length <= weight x lower_bound, optimal only when the two meet). No test times it: the
limits are short only to keep the run short."""

from __future__ import annotations

import random
from collections.abc import Callable
from typing import Any

import korvane_solver as ks
import pytest
from puzzle_model import flat, goal, random_solvable, solves

_B3 = [[8, 6, 7], [2, 5, 4], [3, 0, 1]]

_CALLS: dict[str, Callable[..., Any]] = {
    "solve": ks.solve,
    "search": ks.search,
    "solve_many": lambda board, **options: ks.solve_many([board], **options),
}


@pytest.mark.parametrize("call", sorted(_CALLS))
@pytest.mark.parametrize(
    ("options", "error", "match"),
    [
        ({"optimal": False, "time_limit": 1}, ValueError, "optimal=False does not apply"),
        ({"optimal": True, "time_limit": 1}, ValueError, "optimal=True does not apply"),
        ({"weight": 1.5, "time_limit": 1}, ValueError, "chooses the weights of its searches"),
        ({}, ValueError, "anytime=True needs a time_limit"),
        ({"time_limit": -1}, ValueError, "time_limit"),
        ({"time_limit": "1"}, TypeError, "time_limit must be a number"),
    ],
)
def test_options_that_do_not_apply_are_refused(
    call: str, options: dict[str, object], error: type[Exception], match: str
) -> None:
    with pytest.raises(error, match=match):
        _CALLS[call](_B3, anytime=True, **options)


@pytest.mark.parametrize("value", [1, "yes", None])
def test_anytime_must_be_a_bool(value: object) -> None:
    with pytest.raises(TypeError, match="anytime must be a bool, not "):
        ks.solve(_B3, anytime=value, time_limit=1)  # type: ignore[arg-type]


def _holds(board: list[list[int]], r: ks.SearchResult) -> None:
    """What every anytime result must satisfy."""
    assert solves(board, r.moves)
    assert r.length == len(r.moves)
    assert 0 <= r.lower_bound <= r.length
    assert r.optimal is (r.length == r.lower_bound)
    assert r.heuristic in ks.HEURISTICS
    if r.lower_bound == 0:
        assert r.weight == (1.0 if r.length == 0 else None)
    else:
        assert r.weight is not None and r.weight >= 1.0
        assert r.length <= r.weight * r.lower_bound
        assert (r.weight == 1.0) is r.optimal


@pytest.mark.parametrize(
    ("side", "heuristic"),
    [(4, None), (5, None), (5, "linear_conflict"), (6, None), (7, "manhattan"), (12, None)],
)
def test_result_is_valid_and_claims_only_its_proof(
    side: int, heuristic: str | None, rng: random.Random
) -> None:
    for _ in range(2):
        board = random_solvable(side, rng)
        r = ks.search(board, anytime=True, time_limit=0.2, heuristic=heuristic)
        _holds(board, r)
        # Never longer than the fast solver's solution, which it starts from.
        assert r.length <= len(ks.solve(board, optimal=False))
    solved = ks.search(goal(side), anytime=True, time_limit=0.2, heuristic=heuristic)
    assert (solved.moves, solved.lower_bound, solved.weight, solved.optimal) == ("", 0, 1.0, True)


def test_small_boards_end_proven_optimal(
    bfs_3x3: dict[tuple[int, ...], int], rng: random.Random
) -> None:
    # 3x3 boards are searched optimally in milliseconds: the limit is never what ends them.
    for _ in range(10):
        board = random_solvable(3, rng)
        r = ks.search(board, anytime=True, time_limit=60)
        _holds(board, r)
        assert (r.length, r.optimal, r.weight) == (bfs_3x3[flat(board)], True, 1.0)
        assert ks.solve(board, anytime=True, time_limit=60) == r.moves


def test_solve_many_answers_each_board(rng: random.Random) -> None:
    boards = [random_solvable(3, rng), random_solvable(5, rng), goal(6)]
    answers = ks.solve_many(
        boards, anytime=True, time_limit=0.2, threads=2, heuristic="linear_conflict"
    )
    assert [solves(b, m) for b, m in zip(boards, answers, strict=True)] == [True] * 3
    assert answers[0] == ks.solve(boards[0])  # optimal, as the default search of a 3x3 board
    assert answers[2] == ""
