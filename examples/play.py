#!/usr/bin/env python3.12
"""The sliding-tile puzzle in a terminal, played on korvane.

    python3.12 examples/play.py [SIDE]      (SIDE from 2 to 50, default 4)

Keys move a TILE into the gap, as players expect: the left arrow (or a, or h) slides the tile
to the right of the gap leftwards, which moves the gap right, korvane's letter "R". Likewise
right arrow / d / l is "L", up arrow / w / k is "D" and down arrow / s / j is "U". The capital
letters U, D, L and R move the gap itself, exactly as korvane's letters do.
? shows a hint (the tile to slide next, highlighted and named), S plays a solution out (any key
stops it); both need korvane_solver. n starts a new game, q quits.
"""

from __future__ import annotations

import argparse
import curses
import importlib
import os
import sys
import textwrap
import threading
import time
from dataclasses import dataclass
from types import ModuleType
from typing import Final

try:
    import korvane
except ImportError:
    print(
        "play.py: the korvane module is not installed; run: python3.12 -m pip install .",
        file=sys.stderr,
    )
    sys.exit(1)


def _load_solver() -> ModuleType | None:
    """korvane_solver if installed; without it ? and S say how to get it, the game plays on."""
    try:
        return importlib.import_module("korvane_solver")
    except ImportError:
        return None


korvane_solver = _load_solver()

MIN_SIDE: Final = 2
MAX_SIDE: Final = 50
REFRESH_MS: Final = 200
# While the solver thinks or a solution plays out, the screen wakes this often.
BUSY_MS: Final = 40
PLAY_INTERVAL: Final = 1 / 8  # seconds between moves of a solution played out
SEARCH_SECONDS: Final = 5.0  # then the fast solver answers instead
SPINNER: Final = "|/-\\"

# Key -> korvane's letter, which names the direction the GAP (blank) travels.
KEYS: Final[dict[int, str]] = {
    curses.KEY_LEFT: "R",
    ord("a"): "R",
    ord("h"): "R",
    curses.KEY_RIGHT: "L",
    ord("d"): "L",
    ord("l"): "L",
    curses.KEY_UP: "D",
    ord("w"): "D",
    ord("k"): "D",
    curses.KEY_DOWN: "U",
    ord("s"): "U",
    ord("j"): "U",
    ord("U"): "U",
    ord("D"): "D",
    ord("L"): "L",
    ord("R"): "R",
}

HELP: Final = (
    "Arrows, WASD, hjkl: slide a tile into the gap   ?: hint   S: solve   q: quit",
    "U D L R: move the gap (Left arrow = R, Right = L, Up = D, Down = U)   n: new game",
)
# Where the blank goes for each letter, and which way the tile it swaps with slides.
OFFSETS: Final = {"U": (-1, 0), "D": (1, 0), "L": (0, -1), "R": (0, 1)}
TILE_GOES: Final = {"U": "down", "D": "up", "L": "right", "R": "left"}


def search_seconds() -> float:
    """The helper's time limit: $KORVANE_PLAY_SEARCH_SECONDS when it is a positive number of
    seconds (the tests set one, not to depend on the machine's speed), else SEARCH_SECONDS."""
    try:
        seconds = float(os.environ.get("KORVANE_PLAY_SEARCH_SECONDS", ""))
    except ValueError:
        return SEARCH_SECONDS
    return seconds if 0 < seconds < float("inf") else SEARCH_SECONDS


def method_for(side: int) -> str:
    """How the helper solves a board of this side: optimal search up to 4, a search bounded by
    1.5 x optimal up to 7, the fast solver above."""
    if side <= 4:
        return "optimal"
    if side <= 7:
        return "bounded"
    return "fast"


METHOD_TEXT: Final = {
    "optimal": "optimal",
    "bounded": "<= 1.5x optimal",
    "fast": "fast",
    "fallback": "fast, search too slow",
}


def hint_text(tile: int, way: str, method: str) -> str:
    """The status line's hint: the tile to slide next, which way, and how it was found."""
    return f"hint: slide {tile} {way} ({METHOD_TEXT[method]})"


def hint_width(side: int) -> int:
    """Columns the longest hint on this board can take: its widest tile sliding right, with
    the longest method text its searches can end with (a timed-out search falls back)."""
    method = method_for(side)
    methods = [method] if method == "fast" else [method, "fallback"]
    return max(len(hint_text(side * side - 1, "right", m)) for m in methods)


def counted(n: int, noun: str) -> str:
    """The count with its noun, singular for 1: 1 move, 2 moves, 0 moves."""
    return f"{n} {noun}" if n == 1 else f"{n} {noun}s"


@dataclass
class Answer:
    """A solution the helper found for `board`."""

    board: list[list[int]]
    moves: str
    method: str


class Helper:
    """Finds solutions on a worker thread (the native search releases the GIL), so the screen
    keeps drawing; a request can be dropped at any time (its late answer is ignored)."""

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._ticket = 0
        self._answer: Answer | str | None = None
        self.busy = False
        self.started = 0.0

    def ask(self, board: list[list[int]]) -> None:
        with self._lock:
            self._ticket += 1
            ticket = self._ticket
            self._answer = None
        self.busy = True
        self.started = time.monotonic()
        rows = [list(row) for row in board]
        threading.Thread(target=self._work, args=(ticket, rows), daemon=True).start()

    def drop(self) -> None:
        with self._lock:
            self._ticket += 1
            self._answer = None
        self.busy = False

    def take(self) -> Answer | str | None:
        """The answer (or an error text) once it has come, else None."""
        with self._lock:
            answer, self._answer = self._answer, None
        if answer is not None:
            self.busy = False
        return answer

    def _work(self, ticket: int, board: list[list[int]]) -> None:
        assert korvane_solver is not None
        method = method_for(len(board))
        result: Answer | str
        try:
            try:
                if method == "optimal":
                    moves = korvane_solver.solve(board, time_limit=search_seconds())
                elif method == "bounded":
                    moves = korvane_solver.solve(board, weight=1.5, time_limit=search_seconds())
                else:
                    moves = korvane_solver.solve(board, optimal=False)
            except TimeoutError:
                method = "fallback"
                moves = korvane_solver.solve(board, optimal=False)
            result = Answer(board, moves, method)
        except Exception as error:  # noqa: BLE001 - shown on the status line; the game goes on
            result = f"no solution: {error}"
        with self._lock:
            if ticket == self._ticket:
                self._answer = result


class Session:
    """One game on screen: the korvane game, the moves that moved a tile, the solve time."""

    def __init__(self, side: int) -> None:
        self.side = side
        goal = [[r * side + c + 1 for c in range(side)] for r in range(side)]
        goal[-1][-1] = 0
        self.goal = goal
        self.helper = Helper()
        self.new_game()

    def new_game(self) -> None:
        # A scramble can land on the solved layout (small boards mostly); deal again then.
        for _ in range(100):
            self.game = korvane.PuzzleCore(self.side)
            self.board = self.game.get_puzzle()
            if self.board != self.goal:
                break
        self.moves = 0
        self.solved_in: str | None = None
        self.helper.drop()
        self.plan: Answer | None = None  # a solution of the board on screen
        self.want = ""  # what the helper's answer is for: "hint" or "play"
        self.hint: tuple[int, int] | None = None  # the cell of the tile to slide next
        self.note = ""  # the helper's line on the status line
        self.playing = False
        self.next_move = 0.0

    def press(self, letter: str) -> None:
        if self.solved_in is not None:
            return
        if self.game.move_tile(letter) is None:
            return
        self.moves += 1
        self.board = self.game.get_puzzle()
        self.hint = None
        # A move along the plan keeps the rest of it; any other move makes it stale.
        if self.plan is not None and self.plan.moves[:1] == letter:
            self.plan = Answer(self.board, self.plan.moves[1:], self.plan.method)
        else:
            self.plan = None
        if not self.playing:
            self.note = ""
        if self.board == self.goal:
            self.solved_in = self.game.duration()
            self.playing = False

    # --- the helper: ? and S ---------------------------------------------------------------

    @property
    def busy(self) -> bool:
        return self.helper.busy or self.playing

    def ask(self, want: str) -> None:
        """? (want "hint") or S (want "play"): from the plan at hand, else from the helper."""
        if self.solved_in is not None:
            return
        if korvane_solver is None:
            self.note = "hints need korvane_solver: python3.12 -m pip install ."
            return
        self.want = want
        if self.plan is not None and self.plan.board == self.board:
            self.answered(self.plan)
        else:
            self.helper.ask(self.board)

    def answered(self, answer: Answer) -> None:
        self.plan = answer
        how = METHOD_TEXT[answer.method]
        if not answer.moves:
            self.note = "already solved"
        elif self.want == "hint":
            letter = answer.moves[0]
            r, c = next((r, row.index(0)) for r, row in enumerate(self.board) if 0 in row)
            dr, dc = OFFSETS[letter]
            self.hint = (r + dr, c + dc)
            tile = self.board[r + dr][c + dc]
            self.note = hint_text(tile, TILE_GOES[letter], answer.method)
        else:
            self.playing = True
            self.next_move = time.monotonic()
            self.note = f"solving ({how}), any key stops"

    def stop(self) -> None:
        """A key while the helper thinks or plays: it stops, and the key does nothing else."""
        if self.helper.busy:
            self.helper.drop()
            self.note = "cancelled"
        elif self.playing:
            self.playing = False
            self.note = "stopped"

    def tick(self) -> None:
        """Takes the helper's answer when it comes; plays the next move when it is time."""
        answer = self.helper.take()
        if isinstance(answer, Answer):
            if answer.board == self.board:
                self.answered(answer)
        elif answer is not None:
            self.note = answer
        if self.helper.busy:
            spin = SPINNER[int((time.monotonic() - self.helper.started) * 8) % len(SPINNER)]
            how = METHOD_TEXT[method_for(self.side)]
            self.note = f"thinking {spin} ({how}), any key cancels"
        if self.playing and time.monotonic() >= self.next_move:
            if self.plan is None or not self.plan.moves:
                self.playing = False
                return
            self.next_move += PLAY_INTERVAL
            self.press(self.plan.moves[0])


def board_lines(board: list[list[int]], side: int) -> list[str]:
    """The board as text: a grid of boxed cells, the gap left empty."""
    digits = len(str(side * side - 1))
    rule = "+" + "+".join(["-" * (digits + 2)] * side) + "+"
    lines = [rule]
    for row in board:
        cells = [f" {tile if tile else '':>{digits}} " for tile in row]
        lines.append("|" + "|".join(cells) + "|")
        lines.append(rule)
    return lines


def put(screen: curses.window, y: int, x: int, text: str, attr: int = 0) -> None:
    """Writes what fits of `text` at (y, x); curses refuses the bottom-right cell, so skip it."""
    height, width = screen.getmaxyx()
    if y >= height or x >= width:
        return
    text = text[: max(0, width - x - (1 if y == height - 1 else 0))]
    try:
        screen.addstr(y, x, text, attr)
    except curses.error:
        pass


def draw(screen: curses.window, session: Session) -> bool:
    """Draws the game; returns False (drawing a notice instead) if the terminal is too small."""
    screen.erase()
    height, width = screen.getmaxyx()
    grid = board_lines(session.board, session.side)
    # The hint goes on a line of its own below the move count when it does not fit beside it:
    # the width counts it whole.
    need_h, need_w = len(grid) + 4, max(len(grid[0]), hint_width(session.side))
    if height < need_h or width < need_w:
        notice = (
            f"Terminal too small for a {session.side}x{session.side} board: it needs "
            f"{need_w}x{need_h}, this one is {width}x{height}. Enlarge it, or press q."
        )
        for y, line in enumerate(textwrap.wrap(notice, max(1, width - 1))):
            put(screen, y, 0, line)
        screen.refresh()
        return False
    put(screen, 0, 0, f"korvane {session.side}x{session.side}", curses.A_BOLD)
    for y, line in enumerate(grid, start=1):
        put(screen, y, 0, line)
    if session.hint is not None:
        # The hinted tile's cell, drawn again highlighted.
        r, c = session.hint
        digits = len(str(session.side * session.side - 1))
        put(
            screen,
            2 + 2 * r,
            1 + c * (digits + 3),
            f" {session.board[r][c]:>{digits}} ",
            curses.A_REVERSE | curses.A_BOLD,
        )
    status_y = len(grid) + 1
    below: list[str] = []  # the note's lines under the status line, if it does not fit beside
    if session.solved_in is not None:
        put(
            screen,
            status_y,
            0,
            f"Solved in {session.solved_in} with {counted(session.moves, 'move')}!  "
            "n: new game  q: quit",
            curses.A_BOLD | curses.A_REVERSE,
        )
    else:
        status = f"Moves: {session.moves}   Time: {session.game.duration()}"
        if session.note and len(status) + 3 + len(session.note) <= width:
            status += f"   {session.note}"
        elif session.note:
            below = textwrap.wrap(session.note, width)
        put(screen, status_y, 0, status)
    # The help comes after the note, as far as the terminal's height lets it.
    for y, line in enumerate([*below, *HELP], start=status_y + 1):
        put(screen, y, 0, line)
    screen.refresh()
    return True


def run(screen: curses.window, side: int) -> None:
    try:
        curses.curs_set(0)
    except curses.error:
        pass  # a terminal that cannot hide the cursor still plays
    screen.keypad(True)
    session = Session(side)
    while True:
        session.tick()
        fits = draw(screen, session)
        # getch returns -1 after this long, and the clock (or the spinner) redraws
        screen.timeout(BUSY_MS if session.busy else REFRESH_MS)
        key = screen.getch()
        if key in (ord("q"), ord("Q")):
            return
        if key == curses.KEY_RESIZE:
            curses.update_lines_cols()
        elif key == -1:
            pass
        elif session.busy:
            session.stop()
        elif key == ord("n"):
            session.new_game()
        elif fits and key in KEYS:
            session.press(KEYS[key])
        elif fits and key == ord("?"):
            session.ask("hint")
        elif fits and key == ord("S"):
            session.ask("play")


def board_side(text: str) -> int:
    try:
        side = int(text)
    except ValueError:
        side = 0
    if not MIN_SIDE <= side <= MAX_SIDE:
        raise argparse.ArgumentTypeError(
            f"invalid board side {text!r}: expected a whole number from {MIN_SIDE} to {MAX_SIDE}"
        )
    return side


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(
        prog="play.py",
        description="Play the sliding-tile puzzle in the terminal.",
        epilog=" ".join(HELP),
    )
    parser.add_argument(
        "side",
        nargs="?",
        type=board_side,
        default=4,
        help=f"board side, {MIN_SIDE} to {MAX_SIDE} (default 4)",
    )
    args = parser.parse_args(argv)  # a bad argument: message on stderr, exit status 2
    if not (sys.stdin.isatty() and sys.stdout.isatty()):
        print("play.py: needs an interactive terminal", file=sys.stderr)
        return 1
    os.environ.setdefault("ESCDELAY", "25")  # arrow keys arrive as escape sequences
    # Whatever the solver writes on stderr (progress while it builds its tables) would land on
    # the game's screen: stderr goes to /dev/null while the game runs.
    saved_stderr = os.dup(2)
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 2)
    os.close(devnull)
    try:
        curses.wrapper(run, args.side)
    except curses.error as error:
        os.dup2(saved_stderr, 2)
        print(f"play.py: cannot run the terminal interface: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    finally:
        os.dup2(saved_stderr, 2)
        os.close(saved_stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
