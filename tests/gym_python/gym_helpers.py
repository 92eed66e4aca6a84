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


def moves_on(board: tuple[int, ...], rows: int, cols: int) -> dict[int, tuple[int, ...]]:
    """Action -> board after it, for every move that stays on a rows x cols board."""
    at = board.index(0)
    r, c = divmod(at, cols)
    targets = {0: at - cols if r > 0 else None, 1: at + cols if r + 1 < rows else None}
    targets |= {2: at - 1 if c > 0 else None, 3: at + 1 if c + 1 < cols else None}
    out = {}
    for action, to in targets.items():
        if to is not None:
            cells = list(board)
            cells[at], cells[to] = cells[to], 0
            out[action] = tuple(cells)
    return out


def manhattan_to(board: tuple[int, ...], goal: tuple[int, ...], cols: int) -> int:
    """The sum of every tile's row and column distances from its cell in `goal`."""
    home = {v: divmod(i, cols) for i, v in enumerate(goal)}
    return sum(
        abs(i // cols - home[v][0]) + abs(i % cols - home[v][1]) for i, v in enumerate(board) if v
    )


def distances_to(goal: tuple[int, ...], rows: int, cols: int) -> dict[tuple[int, ...], int]:
    """Every board that reaches `goal`, with its distance, by breadth-first search."""
    dist = {goal: 0}
    frontier = [goal]
    while frontier:
        nxt = []
        for board in frontier:
            for after in moves_on(board, rows, cols).values():
                if after not in dist:
                    dist[after] = dist[board] + 1
                    nxt.append(after)
        frontier = nxt
    return dist
