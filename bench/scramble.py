#!/usr/bin/env python3.12
"""How deeply 1000 random blank moves scramble a board: `python3.12 bench/scramble.py`.

For each board side, over many new games, it compares the scrambled board with the solved one:
  * Manhattan: the sum over all tiles of their row and column distance from home, against
    the mean of that sum for a uniformly random arrangement (each tile equally likely in any
    cell), and the share of it reached;
  * misplaced: tiles not on their home cell, against the uniform mean (n*n-1)(1 - 1/(n*n));
  * solved: games whose scramble happened to end on the solved board.
A share near 100% means the scramble looks random; a small one means most tiles never moved.
"""

from __future__ import annotations

import argparse
import sys
import time

import korvane


def uniform_manhattan(side: int) -> float:
    """Mean Manhattan sum when every tile is equally likely to be in any of the side² cells."""

    def mean_gap(home: int) -> float:
        return sum(abs(x - home) for x in range(side)) / side

    gaps = [mean_gap(i) for i in range(side)]
    total = 0.0
    for tile in range(1, side * side):
        r, c = divmod(tile - 1, side)
        total += gaps[r] + gaps[c]
    return total


def measure(side: int, games: int) -> tuple[float, float, int]:
    """Mean Manhattan sum, mean misplaced tiles and the count of solved boards over `games`."""
    manhattan = misplaced = solved = 0
    for _ in range(games):
        board = korvane.PuzzleCore(side).get_puzzle()
        away = 0
        for r, row in enumerate(board):
            for c, tile in enumerate(row):
                if tile:
                    hr, hc = divmod(tile - 1, side)
                    if hr != r or hc != c:
                        away += 1
                        manhattan += abs(hr - r) + abs(hc - c)
        misplaced += away
        solved += away == 0
    return manhattan / games, misplaced / games, solved


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--games", type=int, default=500, help="games per side (default 500)")
    parser.add_argument(
        "--sides",
        type=int,
        nargs="+",
        default=[3, 4, 5, 6, 8, 10, 12, 16, 20, 25, 30, 40, 50],
        help="board sides to measure",
    )
    args = parser.parse_args(argv)
    if args.games < 1 or any(side < 2 for side in args.sides):
        parser.error("games must be at least 1 and sides at least 2")

    started = time.perf_counter()
    print(f"{args.games} new games per side; uniform = a uniformly random arrangement")
    header = (
        f"{'side':>4}  {'Manhattan':>10}  {'uniform':>10}  {'share':>6}  "
        f"{'misplaced':>10}  {'uniform':>8}  {'share':>6}  {'solved':>6}"
    )
    print(header)
    print("-" * len(header))
    for side in args.sides:
        manhattan, misplaced, solved = measure(side, args.games)
        expected_m = uniform_manhattan(side)
        expected_x = (side * side - 1) * (1 - 1 / (side * side))
        print(
            f"{side:>4}  {manhattan:>10,.1f}  {expected_m:>10,.1f}  "
            f"{manhattan / expected_m:>6.1%}  {misplaced:>10,.1f}  {expected_x:>8,.1f}  "
            f"{misplaced / expected_x:>6.1%}  {solved:>6}"
        )
    print(f"elapsed: {time.perf_counter() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
