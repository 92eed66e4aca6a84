"""A model of the puzzle's moves for the korvane_gym tests: neighbours, the goal, distances by
breadth-first search, and a check of labelled boards against them."""

from __future__ import annotations

from collections import deque
from typing import Any

# The blank's moves: action index -> (row change, column change), U D L R.
DELTAS = ((-1, 0), (1, 0), (0, -1), (0, 1))


def neighbours(board: tuple[int, ...], side: int) -> list[tuple[int, tuple[int, ...]]]:
    """(action, board after it) for every move that stays on the board."""
    blank = board.index(0)
    row, col = divmod(blank, side)
    out = []
    for action, (dr, dc) in enumerate(DELTAS):
        r, c = row + dr, col + dc
        if 0 <= r < side and 0 <= c < side:
            cells = list(board)
            target = r * side + c
            cells[blank], cells[target] = cells[target], 0
            out.append((action, tuple(cells)))
    return out


def goal(side: int) -> tuple[int, ...]:
    return (*range(1, side * side), 0)


def bfs_distances(side: int) -> dict[tuple[int, ...], int]:
    """Every board reachable from the goal with its distance, by breadth-first search."""
    start = goal(side)
    dist = {start: 0}
    queue = deque([start])
    while queue:
        board = queue.popleft()
        d = dist[board] + 1
        for _, nxt in neighbours(board, side):
            if nxt not in dist:
                dist[nxt] = d
                queue.append(nxt)
    return dist


def check_labels(
    boards: Any, distances: Any, moves: Any, truth: dict[tuple[int, ...], int], side: int
) -> None:
    for board, d, move in zip(boards, distances, moves, strict=True):
        key = tuple(board.ravel().tolist())
        assert truth[key] == d
        after = dict(neighbours(key, side))[int(move)]  # a legal move...
        assert truth[after] == d - 1  # ...that brings the goal one step nearer
