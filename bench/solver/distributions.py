#!/usr/bin/env python3.12
"""The performance page's two plots, measured on uniformly random boards (matplotlib).

    python3.12 bench/solver/distributions.py [--boards N] [--seed S] [--out DIR]

- search-time-4x4.png: the time search() takes on each of N boards of 4x4 (default 200), with
  the automatic heuristic (pdb_78 when prepared, else pdb_663) and with linear_conflict on the
  first quarter of them, after the tables are built; one core, one board at a time.
- length-over-bound.png: the length of the fast solver's solution over the Manhattan distance
  (the lower bound any solution needs), by side, N boards a side up to 32 and fewer above; and
  the optimal length over the Manhattan distance on 3x3 and 4x4.

The medians and the spread are printed as well. DIR defaults to docs/images.
"""

from __future__ import annotations

import argparse
import os
import random
import statistics
import sys
import time
from pathlib import Path

import korvane_solver as ks
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402 - after the backend is chosen

Grid = list[list[int]]
ROOT = Path(__file__).resolve().parents[2]
FAST_SIDES = (3, 4, 5, 6, 8, 10, 16, 24, 32, 64, 100)


def random_board(side: int, rng: random.Random) -> Grid:
    """Uniform over the solvable boards: a shuffle, two tiles swapped if it is not solvable."""
    cells = list(range(side * side))
    rng.shuffle(cells)
    board = [cells[r * side : (r + 1) * side] for r in range(side)]
    if not ks.is_solvable(board):
        (r1, c1), (r2, c2) = [(i // side, i % side) for i, v in enumerate(cells) if v][:2]
        board[r1][c1], board[r2][c2] = board[r2][c2], board[r1][c1]
    return board


def search_times(boards: list[Grid], heuristic: str | None) -> tuple[str, list[float]]:
    ks.search(boards[0], heuristic=heuristic)  # builds or loads the tables
    used, seconds = "", []
    for board in boards:
        started = time.perf_counter()
        result = ks.search(board, heuristic=heuristic)
        seconds.append(time.perf_counter() - started)
        used = result.heuristic or ""
    return used, seconds


def summary(label: str, values: list[float], unit: str) -> str:
    q = statistics.quantiles(values, n=10)
    return (
        f"{label}: n={len(values)} median {statistics.median(values):.3g}{unit}, "
        f"10%-90% {q[0]:.3g}-{q[-1]:.3g}{unit}, max {max(values):.3g}{unit}"
    )


def plot_search_times(boards: list[Grid], out: Path) -> None:
    runs = [
        search_times(boards, None),
        search_times(boards[: max(4, len(boards) // 4)], "linear_conflict"),
    ]
    fig, ax = plt.subplots(figsize=(7, 3.6), layout="constrained")
    low = min(min(s) for _, s in runs) * 1000
    high = max(max(s) for _, s in runs) * 1000
    bins = [low * (high / low) ** (k / 40) for k in range(41)]
    for used, seconds in runs:
        ms = [s * 1000 for s in seconds]
        print(summary(f"4x4 search, {used}", ms, " ms"))
        ax.hist(ms, bins=bins, alpha=0.6, label=f"{used} ({len(ms)} boards)")
    ax.set_xscale("log")
    ax.set_xlabel("time per board, ms (log scale)")
    ax.set_ylabel("boards")
    ax.set_title("search() on uniformly random 4x4 boards, one core")
    ax.legend()
    fig.savefig(out, dpi=100)
    plt.close(fig)


def plot_length_over_bound(count: int, rng: random.Random, out: Path) -> None:
    fast: list[list[float]] = []
    for side in FAST_SIDES:
        n = count if side <= 32 else max(4, count // 20)
        ratios = []
        for _ in range(n):
            board = random_board(side, rng)
            bound = ks.lower_bound(board)
            ratios.append(len(ks.solve(board, optimal=False)) / bound)
        print(summary(f"fast solver, side {side}", ratios, ""))
        fast.append(ratios)
    optimal: list[list[float]] = []
    for side in (3, 4):
        boards = [random_board(side, rng) for _ in range(count if side == 3 else count // 4)]
        ratios = [
            len(m) / ks.lower_bound(b) for b, m in zip(boards, ks.solve_many(boards), strict=True)
        ]
        print(summary(f"optimal, side {side}", ratios, ""))
        optimal.append(ratios)
    fig, ax = plt.subplots(figsize=(7, 3.6), layout="constrained")
    kinds = ((fast, 0.0, "tab:blue", "fast solver"), (optimal, 0.34, "tab:green", "optimal"))
    for groups, shift, colour, label in kinds:
        boxes = ax.boxplot(
            groups,
            positions=[k + 1 + shift for k in range(len(groups))],
            widths=0.3,
            patch_artist=True,
            medianprops={"color": "black"},
            flierprops={"markersize": 3},
        )
        for box in boxes["boxes"]:
            box.set_facecolor(colour)
        boxes["boxes"][0].set_label(label)
    ax.set_xticks(range(1, len(FAST_SIDES) + 1), [str(s) for s in FAST_SIDES])
    ax.set_xlabel("side")
    ax.set_ylabel("solution length / Manhattan distance")
    ax.set_title("solution length over the lower bound, uniformly random boards")
    ax.legend(loc="lower right")
    fig.savefig(out, dpi=100)
    plt.close(fig)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=(__doc__ or "").splitlines()[0])
    parser.add_argument("--boards", type=int, default=200, help="boards per plot (default 200)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", type=Path, default=ROOT / "docs" / "images")
    args = parser.parse_args(argv)
    args.out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(args.seed)
    print(
        f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}, tables in {ks.cache_directory()}"
    )
    boards = [random_board(4, rng) for _ in range(args.boards)]
    plot_search_times(boards, args.out / "search-time-4x4.png")
    plot_length_over_bound(args.boards, rng, args.out / "length-over-bound.png")
    print(f"wrote {args.out}/search-time-4x4.png and length-over-bound.png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
