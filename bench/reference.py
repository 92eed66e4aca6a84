"""The same puzzle class written in plain Python, as a user would write it without korvane.

Same rules and results as korvane.PuzzleCore: lists of lists, str.upper(), the blank found by
scanning the board on every move, 1000 random scramble moves, a log of every character.
The benchmark measures korvane against it.
"""

import operator
import random
import time

_OFFSETS = {"U": (-1, 0), "D": (1, 0), "L": (0, -1), "R": (0, 1)}


class PuzzleCore:
    def __init__(self, mode: int) -> None:
        mode = operator.index(mode)
        if mode < 1:
            raise ValueError("mode must be at least 1")
        self._mode = mode
        goal = [[r * mode + c + 1 for c in range(mode)] for r in range(mode)]
        goal[-1][-1] = 0
        self._goal = goal
        self._board = [row[:] for row in goal]
        self._start_ms = time.time_ns() // 1_000_000
        self._cmds: list[str] = []
        for _ in range(1000):
            self._move(random.choice("UDLR"))

    def _move(self, ch: str) -> str | None:
        self._cmds.append(ch)
        board = self._board
        for r, row in enumerate(board):  # noqa: B007 - r is read after the loop
            if 0 in row:
                c = row.index(0)
                break
        last = self._mode - 1
        if (ch == "U" and r == 0) or (ch == "D" and r == last):
            return None
        if (ch == "L" and c == 0) or (ch == "R" and c == last):
            return None
        offset = _OFFSETS.get(ch)
        if offset is None:
            return None
        sr, sc = r + offset[0], c + offset[1]
        board[r][c] = board[sr][sc]
        board[sr][sc] = 0
        return ch

    def move_tile(self, direction: str) -> str | None:
        if not isinstance(direction, str):
            raise TypeError("direction must be a str")
        if len(direction) != 1:
            raise ValueError("expected a string of length 1")
        return self._move(direction)

    def move_sequence(self, sequence: str) -> bool:
        if not isinstance(sequence, str):
            raise TypeError("sequence must be a str")
        self._cmds.clear()
        goal = self._goal
        for ch in sequence.upper():
            self._move(ch)
            if self._board == goal:
                return True
        return False

    def get_puzzle(self) -> list[list[int]]:
        return [row[:] for row in self._board]

    def duration(self) -> str:
        elapsed = max(0, time.time_ns() // 1_000_000 - self._start_ms)
        return f"{elapsed // 3_600_000}:{elapsed % 3_600_000 // 60_000}:{elapsed % 60_000 // 1000}"

    def get_cmds_str(self) -> str:
        return "".join(self._cmds)

    def get_mode(self) -> int:
        return self._mode
