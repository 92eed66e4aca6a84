"""The puzzle's rules in plain Python, for the tests of korvane, korvane_solver and korvane_gym.

Computed here independently of the packages under test: the solved layout, the blank's moves,
random walks and random solvable boards, the solvability rule (two ways), the Manhattan
distance, and every board's distance from the goal by breadth-first search.

A board is a list of rows (Grid), or a flat tuple of its cells row by row (Cells) where a
board is a dictionary key. A move is a letter naming where the blank goes (U, D, L, R); the
gym's action i is the letter LETTERS[i]. pytest puts this folder on sys.path (pyproject.toml).
"""

from __future__ import annotations

import functools
import math
import random
from collections import deque
from collections.abc import Sequence

Grid = list[list[int]]
Cells = tuple[int, ...]

# The blank's moves in the order of the gym's actions, where the blank goes for each (row,
# column offsets), and the letter that undoes each.
LETTERS = "UDLR"
OFFSETS = {"U": (-1, 0), "D": (1, 0), "L": (0, -1), "R": (0, 1)}
INVERSE = {"U": "D", "D": "U", "L": "R", "R": "L"}


def goal(side: int) -> Grid:
    """The solved layout: r*side+c+1 at row r, column c, and the blank (0) bottom right. The
    numbers wrap as signed 32-bit ints, as korvane's cells do (only past side 46340)."""

    def wrap(n: int) -> int:
        n &= 0xFFFFFFFF
        return n - (1 << 32) if n >= 1 << 31 else n

    rows = [[wrap(r * side + c + 1) for c in range(side)] for r in range(side)]
    rows[-1][-1] = 0
    return rows


def flat(board: Sequence[Sequence[int]]) -> Cells:
    """The cells of a board row by row."""
    return tuple(v for row in board for v in row)


def grid(cells: Sequence[int]) -> Grid:
    """The rows of a square board given row by row."""
    side = math.isqrt(len(cells))
    assert side * side == len(cells), f"{len(cells)} cells make no square board"
    return [list(cells[r * side : (r + 1) * side]) for r in range(side)]


def blank_of(board: Sequence[Sequence[int]]) -> tuple[int, int]:
    """The blank's row and column."""
    for r, row in enumerate(board):
        for c, value in enumerate(row):
            if value == 0:
                return r, c
    raise AssertionError(f"no blank on {board}")


def move_blank(board: Grid, letter: str) -> bool:
    """Moves the blank of `board` in place by `letter`. False, and nothing changed, when the move
    is refused: a letter that is no move, or a move off the board."""
    if letter not in OFFSETS:
        return False
    r, c = blank_of(board)
    dr, dc = OFFSETS[letter]
    nr, nc = r + dr, c + dc
    if not (0 <= nr < len(board) and 0 <= nc < len(board[0])):
        return False
    board[r][c], board[nr][nc] = board[nr][nc], 0
    return True


def slide(board: Sequence[Sequence[int]], letter: str) -> Grid | None:
    """The board after the blank moves by `letter`, or None if the move is refused."""
    out = [list(row) for row in board]
    return out if move_blank(out, letter) else None


def apply(board: Sequence[Sequence[int]], moves: str) -> Grid:
    """The board after the blank moves; an illegal move fails the test."""
    out = [list(row) for row in board]
    rows, cols = len(out), len(out[0])
    r, c = blank_of(out)
    for i, letter in enumerate(moves):
        dr, dc = OFFSETS[letter]
        nr, nc = r + dr, c + dc
        assert 0 <= nr < rows and 0 <= nc < cols, f"move {i} ({letter}) leaves the board"
        out[r][c], out[nr][nc] = out[nr][nc], 0
        r, c = nr, nc
    return out


def solves(board: Sequence[Sequence[int]], moves: str) -> bool:
    """Whether `moves` are legal on `board` (of any shape) and end on the standard goal: 1 to
    rows*cols-1 in row order, the blank last (an illegal move fails the test)."""
    rows, cols = len(board), len(board[0])
    cells = [v for row in apply(board, moves) for v in row]
    return cells == [*range(1, rows * cols), 0]


@functools.cache
def _adjacent(side: int) -> tuple[tuple[tuple[int, int], ...], ...]:
    """For each cell of a blank: (action, cell it goes to) for every move that stays on."""
    return tuple(
        tuple(
            (action, (r + dr) * side + c + dc)
            for action, (dr, dc) in enumerate(OFFSETS[letter] for letter in LETTERS)
            if 0 <= r + dr < side and 0 <= c + dc < side
        )
        for r in range(side)
        for c in range(side)
    )


def neighbours(board: Cells, side: int) -> list[tuple[int, Cells]]:
    """(action, board after it) for every move that stays on the board."""
    blank = board.index(0)
    out = []
    for action, target in _adjacent(side)[blank]:
        cells = list(board)
        cells[blank], cells[target] = cells[target], 0
        out.append((action, tuple(cells)))
    return out


def manhattan(board: Cells, side: int) -> int:
    """The sum of every tile's row and column distances from its goal cell."""
    return sum(
        abs(i // side - (v - 1) // side) + abs(i % side - (v - 1) % side)
        for i, v in enumerate(board)
        if v
    )


def random_walk(side: int, steps: int, rng: random.Random) -> Grid:
    """The goal after `steps` random blank moves that never undo the one before."""
    letters = ""
    r = c = side - 1
    previous = ""
    while len(letters) < steps and side > 1:
        letter = rng.choice(LETTERS)
        dr, dc = OFFSETS[letter]
        if letter == INVERSE.get(previous) or not (0 <= r + dr < side and 0 <= c + dc < side):
            continue
        letters += letter
        r, c, previous = r + dr, c + dc, letter
    return apply(goal(side), letters)


def solvable_by_parity(board: Sequence[Sequence[int]]) -> bool:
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


def solvable_by_cycles(board: Sequence[Sequence[int]]) -> bool:
    """The same rule in linear time: the parity of the layout as a permutation of the goal
    (blank included) equals the parity of the blank's distance from its goal cell."""
    side = len(board)
    n = side * side
    cells = flat(board)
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


def random_permutation(side: int, rng: random.Random) -> Grid:
    """A uniformly random layout of the numbers 0 to side*side-1, solvable or not."""
    values = list(range(side * side))
    rng.shuffle(values)
    return grid(values)


def random_solvable(side: int, rng: random.Random) -> Grid:
    """A uniformly random solvable board: a random layout, two tiles swapped if it is not."""
    board = random_permutation(side, rng)
    if side > 1 and not solvable_by_cycles(board):
        cells = [(r, c) for r in range(side) for c in range(side) if board[r][c] != 0]
        (r1, c1), (r2, c2) = cells[0], cells[1]
        board[r1][c1], board[r2][c2] = board[r2][c2], board[r1][c1]
    return board


@functools.cache
def distances(side: int) -> dict[Cells, int]:
    """Every board reachable from the goal, with its distance, by breadth-first search (sides 1
    to 3: 181440 boards for side 3). Computed once per side and process: read it, never change
    it."""
    start = flat(goal(side))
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


def solution(board: Sequence[Sequence[int]]) -> str:
    """The letters of a shortest solution of `board`, down the distances (sides 1 to 3)."""
    side = len(board)
    dist = distances(side)
    state = flat(board)
    if state not in dist:
        raise AssertionError(f"unsolvable board {board}")
    letters = []
    while dist[state]:
        action, state = next(
            (action, nxt) for action, nxt in neighbours(state, side) if dist[nxt] < dist[state]
        )
        letters.append(LETTERS[action])
    return "".join(letters)
