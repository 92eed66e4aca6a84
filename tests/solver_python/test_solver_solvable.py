from __future__ import annotations

import korvane_solver as ks
import pytest


@pytest.mark.parametrize(
    ("board", "expected"),
    [
        ([[0]], True),
        ([[1, 2, 3], [4, 5, 6], [7, 8, 0]], True),
        ([[1, 2, 3], [4, 5, 6], [8, 7, 0]], False),
    ],
)
def test_is_solvable(board: list[list[int]], expected: bool) -> None:
    assert ks.is_solvable(board) is expected
