"""Boards and moves for the korvane_solver tests, computed here independently of the package."""

from __future__ import annotations

import os
import random
import time
from collections import deque

Grid = list[list[int]]

OFFSETS = {"U": (-1, 0), "D": (1, 0), "L": (0, -1), "R": (0, 1)}
INVERSE = {"U": "D", "D": "U", "L": "R", "R": "L"}


def goal(side: int) -> Grid:
    rows = [[r * side + c + 1 for c in range(side)] for r in range(side)]
    rows[-1][-1] = 0
    return rows


def blank_of(board: Grid) -> tuple[int, int]:
    for r, row in enumerate(board):
        for c, value in enumerate(row):
            if value == 0:
                return r, c
    raise AssertionError("no blank")


def apply(board: Grid, moves: str) -> Grid:
    """The board after the blank moves; an illegal move fails the test."""
    out = [list(row) for row in board]
    side = len(out)
    r, c = blank_of(out)
    for i, letter in enumerate(moves):
        dr, dc = OFFSETS[letter]
        nr, nc = r + dr, c + dc
        assert 0 <= nr < side and 0 <= nc < side, f"move {i} ({letter}) leaves the board"
        out[r][c], out[nr][nc] = out[nr][nc], 0
        r, c = nr, nc
    return out


def solves(board: Grid, moves: str) -> bool:
    return apply(board, moves) == goal(len(board))


def random_walk(side: int, steps: int, rng: random.Random) -> Grid:
    """The goal after `steps` random blank moves that never undo the one before."""
    letters = ""
    r = c = side - 1
    previous = ""
    while len(letters) < steps and side > 1:
        letter = rng.choice("UDLR")
        dr, dc = OFFSETS[letter]
        if letter == INVERSE.get(previous) or not (0 <= r + dr < side and 0 <= c + dc < side):
            continue
        letters += letter
        r, c, previous = r + dr, c + dc, letter
    return apply(goal(side), letters)


def solvable_by_parity(board: Grid) -> bool:
    """The textbook rule: tile inversions, plus the blank's row from the bottom on even sides."""
    side = len(board)
    tiles = [v for row in board for v in row if v != 0]
    inversions = sum(
        1 for i in range(len(tiles)) for j in range(i + 1, len(tiles)) if tiles[i] > tiles[j]
    )
    if side % 2 == 1:
        return inversions % 2 == 0
    row_from_bottom = side - blank_of(board)[0]
    return (inversions + row_from_bottom) % 2 == 1


def random_permutation(side: int, rng: random.Random) -> Grid:
    values = list(range(side * side))
    rng.shuffle(values)
    return [values[r * side : (r + 1) * side] for r in range(side)]


def _solvable_by_cycles(board: Grid) -> bool:
    """The same rule in linear time: the parity of the layout as a permutation of the goal
    (blank included) equals the parity of the blank's distance from its goal cell."""
    side = len(board)
    n = side * side
    cells = [v for row in board for v in row]
    seen = [False] * n
    transpositions = 0
    for start in range(n):
        length = 0
        i = start
        while not seen[i]:
            seen[i] = True
            length += 1
            i = (cells[i] or n) - 1
        transpositions += max(length - 1, 0)
    r, c = blank_of(board)
    return (transpositions + (side - 1 - r) + (side - 1 - c)) % 2 == 0


def random_solvable(side: int, rng: random.Random) -> Grid:
    """A uniformly random solvable board: a random layout, two tiles swapped if it is not."""
    board = random_permutation(side, rng)
    if side > 1 and not _solvable_by_cycles(board):
        cells = [(r, c) for r in range(side) for c in range(side) if board[r][c] != 0]
        (r1, c1), (r2, c2) = cells[0], cells[1]
        board[r1][c1], board[r2][c2] = board[r2][c2], board[r1][c1]
    return board


def distances_3x3() -> dict[tuple[int, ...], int]:
    """Breadth-first distances from the 3x3 goal to each of its 181440 layouts."""
    start = tuple(v for row in goal(3) for v in row)
    dist = {start: 0}
    queue = deque([start])
    neighbours = [
        [
            j
            for j in (i - 3, i + 3, i - 1 if i % 3 else -1, i + 1 if i % 3 < 2 else -1)
            if 0 <= j < 9
        ]
        for i in range(9)
    ]
    while queue:
        state = queue.popleft()
        d = dist[state] + 1
        b = state.index(0)
        for j in neighbours[b]:
            cells = list(state)
            cells[b], cells[j] = cells[j], 0
            nxt = tuple(cells)
            if nxt not in dist:
                dist[nxt] = d
                queue.append(nxt)
    return dist


# An 80-move board (among the longest optimal 4x4 solutions): hours for Manhattan-distance search.
HARD_4X4: Grid = [[0, 12, 9, 13], [15, 11, 10, 14], [3, 7, 5, 6], [4, 8, 2, 1]]


def thread_count(settle_to: int | None = None) -> int:
    """This process's threads (Linux). With `settle_to`, waits up to 2 s for the count to drop
    to it: a joined thread's task can linger in /proc for a moment after the join returns."""
    deadline = time.monotonic() + 2
    while True:
        count = len(os.listdir("/proc/self/task"))
        if settle_to is None or count <= settle_to or time.monotonic() > deadline:
            return count
        time.sleep(0.01)
