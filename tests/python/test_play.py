"""The example game examples/play.py, driven through a pseudo-terminal.

The screen is rebuilt from the game's output by a terminal emulator, and the board is read
back from the drawn grid, so the tests see what a player sees.
"""

from __future__ import annotations

import contextlib
import os
import re
import subprocess
import sys
import time
from collections.abc import Callable
from pathlib import Path
from typing import TypeVar

import pytest

from puzzle_model import OFFSETS, Grid, blank_of, distances, flat, goal, slide, solution

pexpect = pytest.importorskip("pexpect")
pyte = pytest.importorskip("pyte")

PLAY = Path(__file__).resolve().parents[2] / "examples" / "play.py"
T = TypeVar("T")
# How long a wait for the screen may take before the test fails: long, since only a hung game
# takes it, and an instrumented build on a loaded machine is slow.
PATIENCE = 60.0

# Keys name where a tile goes; the value is the blank's letter.
KEYS = {
    "a": "R",
    "h": "R",
    "\x1bOD": "R",
    "d": "L",
    "l": "L",
    "\x1bOC": "L",
    "w": "D",
    "k": "D",
    "\x1bOA": "D",
    "s": "U",
    "j": "U",
    "\x1bOB": "U",
    "U": "U",
    "D": "D",
    "L": "L",
    "R": "R",
}


class Terminal:
    """play.py in a pseudo-terminal, its output rendered into an emulated screen."""

    def __init__(
        self, *args: str, rows: int = 24, cols: int = 80, search_seconds: str | None = None
    ) -> None:
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        # curses takes LINES and COLUMNS over the terminal's own size (pytest-xdist sets them).
        env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS")}
        env.update(TERM="xterm", LC_ALL="C.UTF-8")
        if search_seconds is not None:
            env["KORVANE_PLAY_SEARCH_SECONDS"] = search_seconds
        self.child = pexpect.spawn(
            sys.executable, [str(PLAY), *args], env=env, dimensions=(rows, cols), timeout=PATIENCE
        )

    def text(self) -> str:
        return "\n".join(self.screen.display)

    def wait_for(self, found: Callable[[], T | None], what: str, timeout: float = PATIENCE) -> T:
        deadline = time.monotonic() + timeout
        while True:
            value = found()
            if value is not None and value is not False:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; screen:\n{self.text()}")
            try:
                self.stream.feed(self.child.read_nonblocking(65536, timeout=0.1))
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                if found() in (None, False):
                    raise AssertionError(
                        f"game ended before {what}; screen:\n{self.text()}"
                    ) from None

    def board(self) -> Grid | None:
        rows = [line.strip() for line in self.screen.display if line.startswith("|")]
        if not rows:
            return None
        cells = [[cell.strip() for cell in row.strip("|").split("|")] for row in rows]
        if any(len(row) != len(rows) for row in cells):
            return None
        return [[int(cell) if cell else 0 for cell in row] for row in cells]

    def moves(self) -> int | None:
        match = re.search(r"Moves: (\d+)", self.text())
        return int(match.group(1)) if match else None

    def state(self) -> tuple[Grid, int] | None:
        board, moves = self.board(), self.moves()
        return None if board is None or moves is None else (board, moves)

    def quit(self) -> int:
        self.child.send("q")
        self.child.expect(pexpect.EOF)
        self.child.close()
        return self.child.exitstatus


@pytest.fixture
def start() -> Callable[..., Terminal]:
    started: list[Terminal] = []

    def make(
        *args: str, rows: int = 24, cols: int = 80, search_seconds: str | None = None
    ) -> Terminal:
        term = Terminal(*args, rows=rows, cols=cols, search_seconds=search_seconds)
        started.append(term)
        return term

    yield make
    for term in started:
        if term.child.isalive():
            term.child.terminate(force=True)


def test_keys_slide_tiles_and_count_only_real_moves(start: Callable[..., Terminal]) -> None:
    term = start("3")
    board, moves = term.wait_for(term.state, "the board")
    assert moves == 0
    assert sorted(flat(board)) == list(range(9))
    for key in list(KEYS) * 2:
        after = slide(board, KEYS[key])
        if after is not None:
            board, moves = after, moves + 1
        term.child.send(key)
        term.wait_for(lambda want=(board, moves): term.state() == want, f"{board} after {key!r}")
    # The clock refreshes on its own, without a key.
    term.wait_for(lambda: re.search(r"Time: 0:0:[1-9]", term.text()), "the clock to advance")
    assert term.quit() == 0


def test_refused_move_changes_nothing(start: Callable[..., Terminal]) -> None:
    term = start("3")
    board, _ = term.wait_for(term.state, "the board")
    # Drive the blank to the top row, then push it further up: refused, not counted.
    moves = 0
    while 0 not in board[0]:
        board, moves = slide(board, "U"), moves + 1
        term.child.send("s")
    term.child.send("s")
    sideways = "L" if slide(board, "L") is not None else "R"
    board, moves = slide(board, sideways), moves + 1
    term.child.send(sideways)
    term.wait_for(lambda: term.state() == (board, moves), f"{board} after {moves} moves")
    assert term.quit() == 0


def test_solving_shows_the_result_and_n_deals_again(start: Callable[..., Terminal]) -> None:
    term = start("2")
    board, _ = term.wait_for(term.state, "the board")
    path = solution(board)
    assert board != goal(2) and path
    term.child.send(path)
    shown = term.wait_for(
        lambda: re.search(r"Solved in \d+:\d+:\d+ with (\d+) (moves?)!", term.text()),
        "the solved message",
    )
    assert int(shown.group(1)) == len(path)
    assert shown.group(2) == ("move" if len(path) == 1 else "moves")
    assert term.board() == goal(2)
    # Moves after solving are ignored until a new game.
    term.child.send("UL")
    term.child.send("n")
    board, moves = term.wait_for(term.state, "a new game")
    assert moves == 0 and board != goal(2)
    assert "Solved" not in term.text()
    assert term.quit() == 0


def test_one_move_is_singular(start: Callable[..., Terminal]) -> None:
    # New 2x2 games until one is a single move from the goal (2 of the 11 unsolved boards). A
    # new process each time: its first screen is drawn whole, top to bottom, where a new game
    # by n is drawn as changes to the old screen, which a read can catch half done.
    for _ in range(200):
        term = start("2")
        board, _ = term.wait_for(term.state, "the board")
        if distances(2)[flat(board)] == 1:
            break
        assert term.quit() == 0
    else:
        raise AssertionError("no 2x2 game one move from the goal in 200 games")
    term.child.send(solution(board))
    term.wait_for(
        lambda: re.search(r"Solved in \d+:\d+:\d+ with 1 move!  n: new game", term.text()),
        "the solved message",
    )
    assert term.quit() == 0


def test_terminal_too_small_then_enlarged(start: Callable[..., Terminal]) -> None:
    term = start("8", rows=8, cols=30)
    notice = "Terminal too small for a 8x8 board: it needs 41x21, this one is 30x8."
    term.wait_for(
        lambda: notice in " ".join(line.strip() for line in term.screen.display), "the size notice"
    )
    assert term.board() is None
    term.child.send("a")  # ignored while the board cannot be seen
    term.screen.resize(24, 80)
    term.child.setwinsize(24, 80)
    board, moves = term.wait_for(term.state, "the board after enlarging")
    assert len(board) == 8 and moves == 0
    assert term.quit() == 0


@pytest.mark.parametrize("args", [["x"], ["1"], ["51"], ["-4"], ["2.5"], [""], ["3", "4"]])
def test_bad_argument_exits_2_with_a_message(args: list[str]) -> None:
    result = subprocess.run(
        [sys.executable, str(PLAY), *args],
        capture_output=True,
        text=True,
        timeout=PATIENCE,
        stdin=subprocess.DEVNULL,
    )
    assert result.returncode == 2
    assert result.stdout == ""
    last = result.stderr.strip().splitlines()[-1]
    if len(args) == 1:
        assert last == (
            f"play.py: error: argument side: invalid board side {args[0]!r}: "
            "expected a whole number from 2 to 50"
        )
    else:
        assert last == "play.py: error: unrecognized arguments: 4"


# --- ? (hint) and S (play a solution out), with korvane_solver ---------------------------

# The way a tile slides -> the letter of the blank, which goes the other way.
BLANK_FOR = {"down": "U", "up": "D", "right": "L", "left": "R"}
# The helper's time limit (KORVANE_PLAY_SEARCH_SECONDS) for the tests that need an optimal
# answer: far past any wait, so that a slow machine never gets the fast solver's instead.
NO_LIMIT = "3600"


def test_hint_names_a_tile_whose_slide_starts_an_optimal_solution(
    start: Callable[..., Terminal],
) -> None:
    pytest.importorskip("korvane_solver")
    # A time limit no search reaches: the hint is optimal however slow the machine.
    term = start("3", search_seconds=NO_LIMIT)
    board, moves = term.wait_for(term.state, "the board")
    term.child.send("?")
    shown = term.wait_for(
        lambda: re.search(r"hint: slide (\d) (up|down|left|right) \(optimal\)", term.text()),
        "the hint",
    )
    tile, way = int(shown.group(1)), shown.group(2)
    letter = BLANK_FOR[way]
    r, c = blank_of(board)
    dr, dc = OFFSETS[letter]
    assert board[r + dr][c + dc] == tile  # next to the gap, on the side it slides from
    after = slide(board, letter)
    assert after is not None and distances(3)[flat(after)] == distances(3)[flat(board)] - 1
    # Its cell is highlighted, and only its cell.
    lit = {
        (y, x)
        for y in range(term.screen.lines)
        for x in range(term.screen.columns)
        if term.screen.buffer[y][x].reverse and term.screen.buffer[y][x].data.strip()
    }
    assert lit == {(2 + 2 * (r + dr), 2 + 4 * (c + dc))}
    # Following the hint moves the tile as any key would, and the hint goes.
    term.child.send(letter)
    term.wait_for(lambda: term.state() == (after, moves + 1), "the hinted move")
    assert "hint:" not in term.text()
    assert term.quit() == 0


@pytest.mark.parametrize("side", [2, 3, 4, 6, 8])
def test_hint_fits_at_the_smallest_size_asked_for(
    start: Callable[..., Terminal], side: int
) -> None:
    pytest.importorskip("korvane_solver")
    term = start(str(side), rows=6, cols=24)
    asked = term.wait_for(
        lambda: re.search(r"it needs (\d+)x(\d+),", " ".join(map(str.strip, term.screen.display))),
        "the size notice",
    )
    cols, rows = int(asked.group(1)), int(asked.group(2))
    term.screen.resize(rows, cols)
    term.child.setwinsize(rows, cols)
    board, moves = term.wait_for(term.state, "the board at the size asked for")
    assert len(board) == side and moves == 0
    term.child.send("?")
    # The whole hint, on one line: tile, way and how it was found.
    shown = term.wait_for(
        lambda: re.search(
            r"hint: slide (\d+) (up|down|left|right) \((optimal|<= 1\.5x optimal|fast|"
            r"fast, search too slow)\)$",
            "\n".join(line.rstrip() for line in term.screen.display),
            re.M,
        ),
        "the whole hint",
    )
    letter = BLANK_FOR[shown.group(2)]
    r, c = blank_of(board)
    dr, dc = OFFSETS[letter]
    assert board[r + dr][c + dc] == int(shown.group(1))
    assert term.moves() == 0 and term.board() == board
    assert term.quit() == 0


def test_S_plays_an_optimal_solution_out(start: Callable[..., Terminal]) -> None:
    pytest.importorskip("korvane_solver")
    term = start("3", search_seconds=NO_LIMIT)
    board, _ = term.wait_for(term.state, "the board")
    term.child.send("S")
    shown = term.wait_for(
        lambda: re.search(r"Solved in \d+:\d+:\d+ with (\d+) moves!", term.text()),
        "the solved message",
    )
    assert int(shown.group(1)) == distances(3)[flat(board)]
    assert term.board() == goal(3)
    assert term.quit() == 0


def test_any_key_stops_the_play_out(start: Callable[..., Terminal]) -> None:
    pytest.importorskip("korvane_solver")
    term = start("6")
    term.wait_for(term.state, "the board")
    term.child.send("S")
    term.wait_for(lambda: re.search(r"solving \(.*\), any key stops", term.text()), "the play-out")
    term.wait_for(lambda: (term.moves() or 0) >= 3, "a few moves played")
    term.child.send("x")
    term.wait_for(lambda: "stopped" in term.text(), "the stop")
    board, moves = term.wait_for(term.state, "the board")
    # Half a second later (four moves' time) nothing has moved.
    deadline = time.monotonic() + 0.5
    with contextlib.suppress(AssertionError):
        term.wait_for(
            lambda: time.monotonic() > deadline and term.state() != (board, moves),
            "a move after the stop",
            timeout=0.6,
        )
    assert term.state() == (board, moves)
    assert board != goal(6) and "Solved" not in term.text()
    # The game goes on by hand.
    assert term.quit() == 0
