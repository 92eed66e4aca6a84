"""korvane_solver against the slidingpuzzle package on random 3x4 boards, in one run.

slidingpuzzle is installed in the benchmark's own venv (build/peer-venv, made on first use
from this interpreter: `pip install --no-deps slidingpuzzle` beside a current numpy), and
runs its A* with the Manhattan distance there, in a child process; korvane_solver runs here
(the default search of a 3x4 board, optimal). Both get the same boards, drawn from a seed
uniformly from the solvable ones. Per board both lengths must be equal (both are optimal);
every korvane solution is replayed by this script's own mover. Prints the mean seconds per
board of each, their ratio, and the mean length.

    python3.12 bench/solver/peer_3x4.py              # 30 boards
    python3.12 bench/solver/peer_3x4.py --boards 100 --seed 7
"""

from __future__ import annotations

import argparse
import json
import random
import statistics
import subprocess
import sys
import time
from pathlib import Path

import korvane_solver as ks

ROOT = Path(__file__).resolve().parents[2]
PEER_VENV = ROOT / "build" / "peer-venv"
ROWS, COLS = 3, 4

# Runs in the peer's venv: reads boards as JSON on stdin, prints [seconds, length] per board.
PEER_WORKER = """
import json, sys, time
import numpy as np
import slidingpuzzle as sp
out = []
for rows in json.load(sys.stdin):
    board = np.array(rows)
    start = time.perf_counter()
    result = sp.search(board, "a*", heuristic=sp.manhattan_distance)
    out.append([time.perf_counter() - start, len(result.solution)])
json.dump(out, sys.stdout)
"""


def peer_python() -> Path:
    python = PEER_VENV / "bin" / "python"
    if not python.exists():
        subprocess.run([sys.executable, "-m", "venv", str(PEER_VENV)], check=True)
        pip = [str(python), "-m", "pip", "install", "-q"]
        subprocess.run([*pip, "numpy"], check=True)
        subprocess.run([*pip, "--no-deps", "slidingpuzzle"], check=True)
    return python


def solvable(cells: list[int]) -> bool:
    """The parity rule for a board with two or more rows and columns (blank counted last)."""
    n = len(cells)
    perm = [n - 1 if v == 0 else v - 1 for v in cells]
    seen, swaps = [False] * n, 0
    for start in range(n):
        length, i = 0, start
        while not seen[i]:
            seen[i], i, length = True, perm[i], length + 1
        swaps += max(0, length - 1)
    blank = cells.index(0)
    distance = (ROWS - 1 - blank // COLS) + (COLS - 1 - blank % COLS)
    return swaps % 2 == distance % 2


def random_boards(count: int, seed: int) -> list[list[list[int]]]:
    rng = random.Random(seed)
    boards: list[list[list[int]]] = []
    while len(boards) < count:
        cells = list(range(ROWS * COLS))
        rng.shuffle(cells)
        if solvable(cells):
            boards.append([cells[r * COLS : (r + 1) * COLS] for r in range(ROWS)])
    return boards


def replays(board: list[list[int]], moves: str) -> bool:
    cells = [v for row in board for v in row]
    at = cells.index(0)
    steps = {"U": -COLS, "D": COLS, "L": -1, "R": 1}
    for m in moves:
        r, c = divmod(at, COLS)
        if (m == "U" and r == 0) or (m == "D" and r == ROWS - 1):
            return False
        if (m == "L" and c == 0) or (m == "R" and c == COLS - 1):
            return False
        to = at + steps[m]
        cells[at], cells[to] = cells[to], 0
        at = to
    return cells == [*range(1, ROWS * COLS), 0]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--boards", type=int, default=30)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    boards = random_boards(args.boards, args.seed)

    ours, lengths = [], []
    ks.solve(boards[0])  # tables, if any, built before timing
    for board in boards:
        start = time.perf_counter()
        moves = ks.solve(board)
        ours.append(time.perf_counter() - start)
        if not replays(board, moves):
            print(f"korvane_solver: a solution that does not solve {board}", file=sys.stderr)
            return 1
        lengths.append(len(moves))

    done = subprocess.run(
        [str(peer_python()), "-c", PEER_WORKER],
        input=json.dumps(boards),
        capture_output=True,
        text=True,
        check=True,
    )
    peer = json.loads(done.stdout)
    unequal = [i for i, (_, n) in enumerate(peer) if n != lengths[i]]
    peer_mean = statistics.mean(s for s, _ in peer)
    our_mean = statistics.mean(ours)
    print(
        f"random 3x4 boards: {len(boards)} (seed {args.seed}), mean optimal length "
        f"{statistics.mean(lengths):.2f}"
    )
    print(
        f"  korvane_solver: {our_mean * 1e3:.4f} ms a board (median "
        f"{statistics.median(ours) * 1e3:.4f} ms)"
    )
    print(f"  slidingpuzzle A* + Manhattan: {peer_mean * 1e3:.1f} ms a board")
    print(
        f"  korvane_solver is {peer_mean / our_mean:,.0f}x faster; equal lengths: "
        f"{len(boards) - len(unequal)}/{len(boards)}"
    )
    return 1 if unequal else 0


if __name__ == "__main__":
    sys.exit(main())
