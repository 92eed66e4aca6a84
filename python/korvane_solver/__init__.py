"""Native solving of korvane's sliding-tile boards."""

from __future__ import annotations

from korvane_solver import _native

__all__ = ["is_solvable"]


def is_solvable(board: object) -> bool:
    rows = [list(r) for r in board]  # type: ignore[attr-defined]
    return _native.is_solvable_cells(len(rows), [v for r in rows for v in r])
