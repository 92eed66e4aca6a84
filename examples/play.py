#!/usr/bin/env python3.12
"""The sliding-tile puzzle in a terminal, played on korvane.

    python3.12 examples/play.py [SIDE]      (SIDE from 2 to 50, default 4)

Keys move a TILE into the gap, as players expect: the left arrow (or a, or h) slides the tile
to the right of the gap leftwards, which moves the gap right, korvane's letter "R". Likewise
right arrow / d / l is "L", up arrow / w / k is "D" and down arrow / s / j is "U". The capital
letters U, D, L and R move the gap itself, exactly as korvane's letters do.
n starts a new game, q quits.
"""

from __future__ import annotations

import argparse
import curses
import os
import sys
import textwrap
from typing import Final

try:
    import korvane
except ImportError:
    print(
        "play.py: the korvane module is not installed; run: python3.12 -m pip install .",
        file=sys.stderr,
    )
    sys.exit(1)

MIN_SIDE: Final = 2
MAX_SIDE: Final = 50
REFRESH_MS: Final = 200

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
    "Arrows, WASD, hjkl: slide a tile into the gap   n: new game   q: quit",
    "U D L R: move the gap (Left arrow = R, Right = L, Up = D, Down = U)",
)


class Session:
    """One game on screen: the korvane game, the moves that moved a tile, the solve time."""

    def __init__(self, side: int) -> None:
        self.side = side
        goal = [[r * side + c + 1 for c in range(side)] for r in range(side)]
        goal[-1][-1] = 0
        self.goal = goal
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

    def press(self, letter: str) -> None:
        if self.solved_in is not None:
            return
        if self.game.move_tile(letter) is None:
            return
        self.moves += 1
        self.board = self.game.get_puzzle()
        if self.board == self.goal:
            self.solved_in = self.game.duration()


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
    need_h, need_w = len(grid) + 4, len(grid[0])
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
    status_y = len(grid) + 1
    if session.solved_in is not None:
        put(
            screen,
            status_y,
            0,
            f"Solved in {session.solved_in} with {session.moves} moves!  n: new game  q: quit",
            curses.A_BOLD | curses.A_REVERSE,
        )
    else:
        put(screen, status_y, 0, f"Moves: {session.moves}   Time: {session.game.duration()}")
    put(screen, status_y + 1, 0, HELP[0])
    put(screen, status_y + 2, 0, HELP[1])
    screen.refresh()
    return True


def run(screen: curses.window, side: int) -> None:
    try:
        curses.curs_set(0)
    except curses.error:
        pass  # a terminal that cannot hide the cursor still plays
    screen.keypad(True)
    screen.timeout(REFRESH_MS)  # getch returns -1 after this long, and the clock redraws
    session = Session(side)
    while True:
        fits = draw(screen, session)
        key = screen.getch()
        if key in (ord("q"), ord("Q")):
            return
        if key == curses.KEY_RESIZE:
            curses.update_lines_cols()
        elif key == ord("n"):
            session.new_game()
        elif fits and key in KEYS:
            session.press(KEYS[key])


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
    try:
        curses.wrapper(run, args.side)
    except curses.error as error:
        print(f"play.py: cannot run the terminal interface: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main())
