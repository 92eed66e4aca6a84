"""Benchmark of korvane_solver: search speed per heuristic, solve_many's scaling over threads,
3x3 solve time, and the same boards solved by the pure-Python peer library slidingpuzzle.

The peer runs in a venv of its own (created here on first use: numpy, then slidingpuzzle with
--no-deps); it is measured against, never imported by korvane_solver. Prints markdown tables.

    python bench/solver/bench_solver.py            # the full run (minutes; builds pdb_78 once)
    python bench/solver/bench_solver.py --quick    # a short run for CI: reports, never fails

Targets: solve_many with every core >= 0.8 x cores faster than with one; random 3x3 boards
>= 1000x faster than the peer's A* with Manhattan distance; 40-move 4x4 boards >= 10,000x.
"""

from __future__ import annotations

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import time
from collections.abc import Callable
from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass
from functools import partial
from pathlib import Path

import korvane_solver as ks

Grid = list[list[int]]

ROOT = Path(__file__).resolve().parents[2]
OFFSETS = {"U": (-1, 0), "D": (1, 0), "L": (0, -1), "R": (0, 1)}
INVERSE = {"U": "D", "D": "U", "L": "R", "R": "L"}

# Run by the peer venv's interpreter: boards (JSON) on stdin, one JSON line per board out.
PEER_DRIVER = """
import json, sys, time
import numpy as np
from slidingpuzzle import search
from slidingpuzzle.heuristics import manhattan_distance
for board in json.load(sys.stdin):
    started = time.perf_counter()
    result = search(np.array(board), "a*", heuristic=manhattan_distance)
    seconds = time.perf_counter() - started
    print(json.dumps({"seconds": seconds, "length": len(result.solution)}), flush=True)
"""


def goal(side: int) -> Grid:
    rows = [[r * side + c + 1 for c in range(side)] for r in range(side)]
    rows[-1][-1] = 0
    return rows


def parity_solvable(cells: list[int], side: int) -> bool:
    """The layout as a permutation of the goal (blank included) has the parity of the blank's
    distance from its goal cell; counted over cycles, in linear time."""
    n = side * side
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
    blank = cells.index(0)
    return (transpositions + 2 * (side - 1) - blank // side - blank % side) % 2 == 0


def random_board(side: int, rng: random.Random) -> Grid:
    """Uniform over the solvable layouts."""
    cells = list(range(side * side))
    rng.shuffle(cells)
    if not parity_solvable(cells, side):
        i, j = [k for k, v in enumerate(cells) if v][:2]
        cells[i], cells[j] = cells[j], cells[i]
    return [cells[r * side : (r + 1) * side] for r in range(side)]


def random_walk(side: int, steps: int, rng: random.Random) -> Grid:
    """The goal after `steps` random blank moves, none undoing the one before."""
    board = goal(side)
    r = c = side - 1
    previous = ""
    done = 0
    while done < steps:
        letter = rng.choice("UDLR")
        dr, dc = OFFSETS[letter]
        if letter == INVERSE.get(previous) or not (0 <= r + dr < side and 0 <= c + dc < side):
            continue
        board[r][c], board[r + dr][c + dc] = board[r + dr][c + dc], 0
        r, c, previous, done = r + dr, c + dc, letter, done + 1
    return board


def table(headers: list[str], rows: list[list[str]]) -> str:
    lines = ["| " + " | ".join(headers) + " |", "|" + "---|" * len(headers)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


@dataclass
class HeuristicRun:
    name: str
    solved: int
    over_limit: int
    nodes: list[int]
    seconds: list[float]
    first_use: float


def bench_heuristics(boards: list[Grid], names: list[str], limit: float) -> list[HeuristicRun]:
    runs = []
    one_move = [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 0], [13, 14, 15, 12]]
    for name in names:
        run = HeuristicRun(name, 0, 0, [], [], 0.0)
        # Tables are built or loaded at first use: timed apart from the searches.
        try:
            run.first_use = timed(partial(ks.search, one_move, heuristic=name))
        except ValueError as e:  # the heuristic is not in this build
            print(f"{name}: {e}", file=sys.stderr)
            runs.append(run)
            continue
        for board in boards:
            try:
                r = ks.search(board, heuristic=name, time_limit=limit)
            except TimeoutError:
                run.over_limit += 1
                continue
            except ValueError as e:  # the heuristic is not in this build
                print(f"{name}: {e}", file=sys.stderr)
                break
            run.solved += 1
            run.nodes.append(r.nodes)
            run.seconds.append(r.seconds)
        runs.append(run)
    return runs


def heuristic_table(runs: list[HeuristicRun], count: int, limit: float) -> str:
    rows = []
    for run in runs:
        if not run.solved:
            rows.append([run.name, f"0 / {count}", "-", "-", "-", "-"])
            continue
        total_s = sum(run.seconds)
        rate = sum(run.nodes) / total_s if total_s > 0 else float("inf")
        rows.append(
            [
                run.name,
                f"{run.solved} / {count}"
                + (f" ({run.over_limit} over {limit:g} s)" if run.over_limit else ""),
                f"{statistics.mean(run.nodes):,.0f}",
                f"{statistics.mean(run.seconds) * 1000:,.2f}",
                f"{rate / 1e6:,.1f}",
                f"{run.first_use:.2f}",
            ]
        )
    headers = ["heuristic", "solved", "mean nodes", "mean ms", "Mnodes/s", "first use s"]
    return table(headers, rows)


def timed(call: Callable[[], object]) -> float:
    started = time.perf_counter()
    call()
    return time.perf_counter() - started


def cores() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def bench_scaling(boards: list[Grid]) -> tuple[int, float, float]:
    """solve_many's time with one thread and with every core, linear conflicts on each board
    (a fixed heuristic, so that the work does not change with the tables at hand)."""
    n = cores()
    ks.solve_many(boards[: n * 2], heuristic="linear_conflict")  # threads warmed
    one = timed(lambda: ks.solve_many(boards, threads=1, heuristic="linear_conflict"))
    every = timed(lambda: ks.solve_many(boards, threads=n, heuristic="linear_conflict"))
    return n, one, every


def _spin(_: int) -> int:
    total = 0
    for i in range(3_000_000):
        total += i * i
    return total


def machine_capacity(n: int) -> float:
    """How many times one process's work n processes of plain Python do in the same time: the
    parallel capacity the machine offers now (other load on it lowers it)."""
    with ProcessPoolExecutor(n) as pool:
        list(pool.map(_spin, range(n)))  # started and warm
        one = timed(lambda: list(pool.map(_spin, range(1))))
        every = timed(lambda: list(pool.map(_spin, range(n))))
    return n * one / every


def peer_python(venv: Path) -> Path | None:
    """The peer venv's interpreter, the venv made and filled first if needed; None if it cannot."""
    python = venv / "bin" / "python"
    check = [str(python), "-c", "import numpy, slidingpuzzle"]
    if python.exists() and subprocess.run(check, capture_output=True, check=False).returncode == 0:
        return python
    try:
        if not python.exists():
            subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True)
        pip = [str(python), "-m", "pip", "install", "-q", "--disable-pip-version-check"]
        subprocess.run([*pip, "numpy"], check=True, capture_output=True)
        subprocess.run([*pip, "--no-deps", "slidingpuzzle"], check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"peer venv unavailable: {e}", file=sys.stderr)
        return None
    return python


def peer_solve(python: Path, board: Grid, timeout: float) -> tuple[float, int] | None:
    """(seconds, length) of the peer's solution, or None when it needs more than `timeout`."""
    # A current numpy runs slower with these set (they are for old OpenBLAS builds).
    env = {
        k: v for k, v in os.environ.items() if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")
    }
    try:
        done = subprocess.run(
            [str(python), "-c", PEER_DRIVER],
            input=json.dumps([board]),
            capture_output=True,
            text=True,
            env=env,
            timeout=timeout,
            check=True,
        )
    except subprocess.TimeoutExpired:
        return None
    item = json.loads(done.stdout)
    return float(item["seconds"]), int(item["length"])


def ours_per_board(boards: list[Grid], repeat: int) -> list[float]:
    times = []
    for board in boards:
        best = min(timed(partial(ks.solve, board)) for _ in range(repeat))
        times.append(best)
    return times


def peer_row(label: str, boards: list[Grid], python: Path, timeout: float) -> list[str]:
    """One table row: the peer's time over ours on the same boards. A board the peer does not
    solve within `timeout` counts as `timeout` seconds, so the ratio is then a lower bound."""
    ours = ours_per_board(boards, repeat=5)
    lengths = [len(ks.solve(b)) for b in boards]
    theirs = [peer_solve(python, b, timeout) for b in boards]
    over = sum(1 for t in theirs if t is None)
    peer_seconds = [timeout if t is None else t[0] for t in theirs]
    longer = sum(1 for t, m in zip(theirs, lengths, strict=True) if t is not None and t[1] > m)
    ratio = sum(peer_seconds) / sum(ours)
    return [
        label,
        f"{len(boards) - over} / {len(boards)}" + (f" ({over} over {timeout:g} s)" if over else ""),
        f"{statistics.mean(ours) * 1e3:.3f}",
        ("> " if over else "") + f"{statistics.mean(peer_seconds) * 1e3:,.1f}",
        ("> " if over else "") + f"{ratio:,.0f}x",
        f"{longer}",
    ]


# Run in a child process of its own; its resident set is sampled while it streams.
STREAM_CHILD = """
import json, os, random, sys, time
sys.path.insert(0, sys.argv[1])
import korvane_solver as ks
from bench_solver import random_board
page = os.sysconf("SC_PAGE_SIZE")
def resident():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * page
side = int(sys.argv[2])
board = random_board(side, random.Random(side))
before = peak = resident()
started = time.perf_counter()
letters = chunks = 0
for piece in ks.iter_solve(board):
    letters += len(piece)
    chunks += 1
    if chunks % 64 == 0:
        peak = max(peak, resident())
seconds = time.perf_counter() - started
grown = (peak - before) / 1024
print(json.dumps({"letters": letters, "seconds": seconds, "chunks": chunks, "grown_kib": grown}))
"""


def bench_stream(side: int) -> list[str]:
    done = subprocess.run(
        [sys.executable, "-c", STREAM_CHILD, str(Path(__file__).parent), str(side)],
        capture_output=True,
        text=True,
        check=True,
    )
    r = json.loads(done.stdout)
    return [
        f"{side}x{side}",
        f"{r['letters']:,}",
        f"{r['seconds']:.1f}",
        f"{r['letters'] / r['seconds'] / 1e6:.1f}",
        f"{r['grown_kib'] / 1024:.1f}",
        f"{r['letters'] / 2**20:,.0f}",
    ]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0] if __doc__ else None)
    parser.add_argument("--quick", action="store_true", help="a short run (CI); reports only")
    parser.add_argument("--seed", type=int, default=2024)
    parser.add_argument(
        "--peer-venv",
        type=Path,
        default=ROOT / "build" / "bench-solver-venv",
        help="the peer's venv",
    )
    parser.add_argument("--no-peer", action="store_true", help="leave the peer out")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    quick = args.quick

    print(
        f"# korvane_solver benchmark ({'quick' if quick else 'full'}, seed {args.seed},"
        f" {cores()} cores)\n"
    )

    names: list[str] = [
        h
        for h in ("manhattan", "linear_conflict", "pdb_555", "pdb_663", "pdb_78")
        if h in ks.HEURISTICS
    ]
    if "pdb_78" in names and not quick:
        seconds = timed(lambda: ks.prepare("pdb_78"))
        print(f"prepare('pdb_78'): {seconds:.1f} s (a load when its file was in the cache)\n")
    elif "pdb_78" in names and not ks._native.tables_ready("pdb_78"):
        names.remove("pdb_78")  # quick runs never build the largest tables
    count, limit = (3, 5.0) if quick else (10, 60.0)
    boards = [random_board(4, rng) for _ in range(count)]
    print(f"## Random 4x4 boards, search() with each heuristic (time limit {limit:g} s a board)\n")
    print(heuristic_table(bench_heuristics(boards, names, limit), count, limit))

    small = [random_board(3, rng) for _ in range(200 if quick else 2000)]
    per = ours_per_board(small[: 100 if quick else 500], repeat=3)
    many = timed(lambda: ks.solve_many(small))
    print("\n## 3x3\n")
    print(
        table(
            ["boards", "solve() per board, us (median)", "solve_many, us a board"],
            [
                [
                    f"{len(small)}",
                    f"{statistics.median(per) * 1e6:.1f}",
                    f"{many / len(small) * 1e6:.1f}",
                ]
            ],
        )
    )

    walks = [random_walk(4, 60, rng) for _ in range(cores() * (8 if quick else 48))]
    before = machine_capacity(cores())
    n, one, every = bench_scaling(walks)
    after = machine_capacity(n)
    speedup = one / every
    print("\n## solve_many scaling (60-move 4x4 walks, linear_conflict)\n")
    print(
        table(
            [
                "boards",
                "threads=1 s",
                f"threads={n} s",
                "speed-up",
                "target",
                "machine before / after",
            ],
            [
                [
                    f"{len(walks)}",
                    f"{one:.3f}",
                    f"{every:.3f}",
                    f"{speedup:.1f}x",
                    f">= {0.8 * n:.1f}x" + (" met" if speedup >= 0.8 * n else " missed"),
                    f"{before:.1f}x / {after:.1f}x",
                ]
            ],
        )
    )
    print(
        f'\n"machine": how many times one process\'s work {n} processes of plain Python did in the'
        " same time, just before and just after: the parallel capacity the machine offered."
    )

    print("\n## iter_solve: the fast solution streamed in 65536-letter chunks\n")
    print(
        table(
            [
                "board",
                "letters",
                "s",
                "M letters/s",
                "RSS growth while streaming, MiB",
                "whole text MiB",
            ],
            [bench_stream(side) for side in ((100, 300) if quick else (300, 1000))],
        )
    )

    if args.no_peer:
        return 0
    python = peer_python(args.peer_venv)
    if python is None:
        print("\n(peer not measured: its venv could not be made)")
        return 0
    print("\n## Against slidingpuzzle (pure Python, A* with Manhattan distance), same boards\n")
    rows = [
        peer_row(
            "random 3x3",
            [random_board(3, rng) for _ in range(5 if quick else 30)],
            python,
            30 if quick else 120,
        ),
        peer_row(
            "40-move 4x4 walks",
            [random_walk(4, 40, rng) for _ in range(1 if quick else 6)],
            python,
            30 if quick else 200,
        ),
    ]
    print(
        table(
            ["boards", "peer solved", "korvane_solver ms", "peer ms", "speed ratio", "peer longer"],
            rows,
        )
    )
    print("\nTargets: >= 1000x on random 3x3, >= 10,000x on 40-move 4x4 walks.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
