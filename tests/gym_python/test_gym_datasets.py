"""Labelled boards: optimal distances against korvane_solver and an independent breadth-first
search, first moves, reproducibility, progress."""

from __future__ import annotations

from typing import Any

import korvane_solver
import numpy as np
import pytest
from gym_helpers import check_labels
from korvane_gym.datasets import optimal_distances, random_boards
from puzzle_model import distances as bfs_distances, flat, goal, neighbours


def test_3x3_labels_match_breadth_first_search_and_the_solver(
    bfs3: dict[tuple[int, ...], int],
) -> None:
    boards, distances, moves = optimal_distances(300, side=3, seed=4, first_move=True, threads=2)
    assert boards.shape == (300, 3, 3) and boards.dtype == np.uint8
    assert distances.dtype == np.int16 and moves.dtype == np.int8
    check_labels(boards, distances, moves, bfs3, 3)
    assert flat(goal(3)) not in {tuple(b.ravel().tolist()) for b in boards}
    assert distances[:20].tolist() == [len(korvane_solver.solve(b)) for b in boards[:20]]


def test_4x4_labels_match_the_solver() -> None:
    # Seed 8 draws boards the solver settles in a fraction of a second.
    boards, distances, moves = optimal_distances(3, side=4, seed=8, first_move=True, threads=2)
    assert distances.tolist() == [len(korvane_solver.solve(b)) for b in boards]
    for board, d, move in zip(boards, distances, moves, strict=True):
        after = dict(neighbours(tuple(board.ravel().tolist()), 4))[int(move)]
        assert len(korvane_solver.solve(np.array(after).reshape(4, 4))) == d - 1


def test_2x2_labels_cover_every_board() -> None:
    truth = bfs_distances(2)
    boards, distances, moves = optimal_distances(400, side=2, seed=0, first_move=True)
    check_labels(boards, distances, moves, truth, 2)
    assert len({tuple(b.ravel().tolist()) for b in boards}) == 11


def test_seeds_reproduce_and_differ() -> None:
    a = optimal_distances(50, side=3, seed=9)
    b = optimal_distances(50, side=3, seed=9, threads=1)
    c = optimal_distances(50, side=3, seed=10)
    for x, y in zip(a, b, strict=True):
        np.testing.assert_array_equal(x, y)
    assert not (a[0] == c[0]).all()
    np.testing.assert_array_equal(random_boards(50, 3, seed=9), a[0])


@pytest.mark.parametrize(
    ("kwargs", "error", "match"),
    [
        ({"n": -1}, ValueError, "n must be at least 0"),
        ({"n": 1.5}, TypeError, "n must be an int"),
        ({"n": 5, "side": 5}, ValueError, "side must be 2 to 4"),
        ({"n": 5, "threads": 0}, ValueError, "threads must be at least 1"),
    ],
)
def test_refuses_bad_arguments(kwargs: dict[str, Any], error: type[Exception], match: str) -> None:
    with pytest.raises(error, match=match):
        optimal_distances(**kwargs)


def test_progress_goes_to_stderr_when_asked(
    capfd: pytest.CaptureFixture[str], monkeypatch: pytest.MonkeyPatch
) -> None:
    # korvane_solver's progress line, with no wait before it shows; stderr is no terminal here.
    monkeypatch.setenv("KORVANE_PROGRESS_AFTER", "0")
    optimal_distances(20, side=3, seed=0, progress=True)
    assert capfd.readouterr().err == (f"\rsolving 3x3 [{'#' * 30}] 20/20 boards\x1b[K\r\x1b[K")
    optimal_distances(20, side=3, seed=0)  # not a terminal: no line
    assert optimal_distances(0, side=3, progress=True)[0].shape == (0, 3, 3)
    assert capfd.readouterr().err == ""
