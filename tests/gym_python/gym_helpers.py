"""A check of labelled boards for the korvane_gym tests, against the distances and moves of the
puzzle's rules (puzzle_model)."""

from __future__ import annotations

from typing import Any

from puzzle_model import neighbours


def check_labels(
    boards: Any, distances: Any, moves: Any, truth: dict[tuple[int, ...], int], side: int
) -> None:
    for board, d, move in zip(boards, distances, moves, strict=True):
        key = tuple(board.ravel().tolist())
        assert truth[key] == d
        after = dict(neighbours(key, side))[int(move)]  # a legal move...
        assert truth[after] == d - 1  # ...that brings the goal one step nearer
