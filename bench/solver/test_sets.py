"""Benchmark of korvane_solver's search on the published test sets of 4x4 to 7x7 boards.

The sets are ../shared/data/deepcubea_{15,24,35,48}.txt beside the project root (one board a
line, then the length of the published learned solver's solution, then the optimal length or
-1). They are read in place, never copied into the project. Per set it prints: boards solved,
mean length, its ratio to the published solver's mean over the same boards, seconds per board
(the search's own, tables built beforehand), nodes expanded, the proven lower bound; first on
one core (one search at a time, the process pinned to one CPU), then every board at once with
solve_many on every core the process may use.

Every solution is replayed on a korvane.PuzzleCore: the game is brought to the board (by the
inverse of the fast solver's solution, tile by tile), then move_sequence plays the solution and
must return True with every letter applied. Every claimed bound is checked: the proven lower
bound is at most the optimal length where the set knows it, a solution claimed optimal has
exactly the optimal length, and a weighted one is at most W times its proven lower bound (on
4x4, where the lower bound reported is the heuristic at the start, at most W times the optimal).

    python3.12 bench/solver/test_sets.py                          # the default, a few minutes
    python3.12 bench/solver/test_sets.py --sets 15 --limit 100    # the first 100 4x4 boards
    python3.12 bench/solver/test_sets.py --sets 24 --weight 1.25 --time-limit 30
    python3.12 bench/solver/test_sets.py --anytime                # 5x5 to 7x7, the first 20 each

--weight, --heuristic and --limit take one value for every set or per set (24:1.25,35:2).
Defaults: 4x4 optimal (pdb_78, prepared first when missing), every board; 5x5 W = 1.5, 6x6
W = 2, 7x7 W = 3, the first 100 boards each, 10 s a board. A board over its time limit counts
as not solved.

--anytime runs the anytime search instead (search(board, anytime=True, time_limit=T)) on one
core: T = 2 s on 5x5, 5 s on 6x6, 10 s on 7x7 (--time-limit sets one for every set), the first
20 boards of each (--limit as above; --all for every board); the seconds shown are the call's
own, measured around it, so their maximum shows how far past its deadline a search ran.
"""

from __future__ import annotations

import argparse
import os
import statistics
import sys
import time
from collections.abc import Callable
from dataclasses import dataclass, field
from pathlib import Path

import korvane
import korvane_solver as ks

Grid = list[list[int]]

ROOT = Path(__file__).resolve().parents[2]
DATA = ROOT.parent / "shared" / "data"
SIDES = {15: 4, 24: 5, 35: 6, 48: 7}
WEIGHTS = {15: 1.0, 24: 1.5, 35: 2.0, 48: 3.0}
LIMITS = {15: 0, 24: 100, 35: 100, 48: 100}  # 0: every board
# The anytime mode's deadlines and boards a set.
ANYTIME_SECONDS = {24: 2.0, 35: 5.0, 48: 10.0}
ANYTIME_LIMIT = 20
INVERSE = {"U": "D", "D": "U", "L": "R", "R": "L"}
STEPS = {"U": (-1, 0), "D": (1, 0), "L": (0, -1), "R": (0, 1)}


@dataclass
class Entry:
    board: Grid
    published: int  # the published solver's solution length
    optimal: int | None  # None where the set does not know it


def read_set(path: Path, side: int) -> list[Entry]:
    entries = []
    for line in path.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        values = [int(v) for v in line.split()]
        cells, published, optimal = values[:-2], values[-2], values[-1]
        if len(cells) != side * side:
            raise ValueError(f"{path}: a line of {len(cells)} cells, expected {side * side}")
        board = [cells[r * side : (r + 1) * side] for r in range(side)]
        entries.append(Entry(board, published, None if optimal < 0 else optimal))
    return entries


def goal(side: int) -> Grid:
    rows = [[r * side + c + 1 for c in range(side)] for r in range(side)]
    rows[-1][-1] = 0
    return rows


def solved_game(side: int) -> korvane.PuzzleCore:
    """A new game played back to the goal: its scramble's moves, reversed and inverted."""
    game = korvane.PuzzleCore(side)
    r = c = side - 1
    moved = []
    for ch in game.get_cmds_str():
        dr, dc = STEPS[ch]
        if 0 <= r + dr < side and 0 <= c + dc < side:
            r, c = r + dr, c + dc
            moved.append(ch)
    game.move_sequence("".join(INVERSE[ch] for ch in reversed(moved)))
    if game.get_puzzle() != goal(side):
        raise RuntimeError("could not bring a new game to the goal")
    return game


def replays(board: Grid, moves: str) -> bool:
    """Whether korvane's move_sequence, on a game brought to `board`, plays every letter of
    `moves` and ends solved."""
    side = len(board)
    if moves == "":
        return board == goal(side)
    game = solved_game(side)
    for ch in reversed(ks.solve(board, optimal=False)):
        if game.move_tile(INVERSE[ch]) is None:
            return False
    if game.get_puzzle() != board:
        return False
    return game.move_sequence(moves) and game.get_cmds_str() == moves


@dataclass
class Solved:
    moves: str
    nodes: int
    seconds: float
    lower_bound: int
    optimal: bool
    weight: float | None  # None: the anytime search proved no bound above 0


@dataclass
class SetRun:
    name: int
    side: int
    weight: float
    heuristic: str
    entries: list[Entry]
    time_limit: float
    prepare_seconds: float = 0.0
    one: list[Solved | None] = field(default_factory=list)  # None: over the time limit
    many: list[str | None] = field(default_factory=list)
    many_seconds: float = 0.0
    threads: int = 0
    anytime: bool = False


def claims_hold(entry: Entry, s: Solved) -> bool:
    """The solution's guarantee against what the set knows and the bound it proved."""
    length = len(s.moves)
    if s.lower_bound > length:
        return False
    if entry.optimal is not None:
        if s.lower_bound > entry.optimal:
            return False
        if s.optimal and length != entry.optimal:
            return False
        if s.weight is not None and length <= s.weight * entry.optimal + 1e-9:
            return True
    return s.optimal or (s.weight is not None and length <= s.weight * s.lower_bound + 1e-9)


def warm(side: int, weight: float, heuristic: str | None) -> tuple[float, str]:
    """Builds or loads the tables a set's searches use (on every core): their seconds and the
    heuristic the searches resolve to."""
    started = time.perf_counter()
    if side == 4 and heuristic in (None, "pdb_78"):
        ks.prepare()
    one_move = goal(side)
    one_move[-1][-1], one_move[-1][-2] = one_move[-1][-2], 0
    used = ks.search(one_move, weight=weight, heuristic=heuristic).heuristic
    return time.perf_counter() - started, used or "fast"


def one_core(run: SetRun, heuristic: str | None, progress: Callable[[str], None]) -> None:
    """Every board searched in turn, the process pinned to its first CPU."""
    cpus = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {min(cpus)})
    try:
        for i, entry in enumerate(run.entries):
            started = time.perf_counter()
            try:
                if run.anytime:
                    r = ks.search(
                        entry.board, anytime=True, heuristic=heuristic, time_limit=run.time_limit
                    )
                else:
                    r = ks.search(
                        entry.board,
                        weight=run.weight,
                        heuristic=heuristic,
                        time_limit=run.time_limit or None,
                    )
            except TimeoutError:
                run.one.append(None)
                continue
            # The anytime mode's time is the call's: what a caller waits past its deadline.
            seconds = time.perf_counter() - started if run.anytime else r.seconds
            run.one.append(Solved(r.moves, r.nodes, seconds, r.lower_bound, r.optimal, r.weight))
            if (i + 1) % 50 == 0:
                progress(f"{run.name}: {i + 1} / {len(run.entries)}")
    finally:
        os.sched_setaffinity(0, cpus)


def every_core(run: SetRun, heuristic: str | None) -> None:
    run.threads = len(os.sched_getaffinity(0))
    started = time.perf_counter()
    answers = ks.solve_many(
        [e.board for e in run.entries],
        weight=run.weight,
        heuristic=heuristic,
        time_limit=run.time_limit or None,
        return_exceptions=True,
    )
    run.many_seconds = time.perf_counter() - started
    for a in answers:
        if isinstance(a, TimeoutError):
            run.many.append(None)
        elif isinstance(a, Exception):
            raise a
        else:
            run.many.append(a)


def table(headers: list[str], rows: list[list[str]]) -> str:
    lines = ["| " + " | ".join(headers) + " |", "|" + "---|" * len(headers)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def duration(seconds: float) -> str:
    if seconds < 1e-3:
        return f"{seconds * 1e6:.0f} µs"
    if seconds < 1.0:
        return f"{seconds * 1e3:.3g} ms"
    return f"{seconds:.3g} s"


def setting(run: SetRun) -> str:
    if run.anytime:
        how = f"anytime {run.time_limit:g} s"
    else:
        how = "optimal" if run.weight == 1.0 else f"W = {run.weight:g}"
    return f"{run.side}x{run.side} ({run.name}), {how}, {run.heuristic}"


def one_core_row(run: SetRun) -> tuple[list[str], list[str]]:
    """The one-core row, and the faults found (empty when every check held)."""
    faults = []
    done = [(e, s) for e, s in zip(run.entries, run.one, strict=True) if s is not None]
    valid = [(e, s) for e, s in done if replays(e.board, s.moves)]
    faults += [f"board not solved by its moves: {e.board}" for e, s in done if (e, s) not in valid]
    bad_claims = [e for e, s in valid if not claims_hold(e, s)]
    faults += [f"claimed bound broken: {e.board}" for e in bad_claims]
    n = len(run.entries)
    if not valid:
        return [setting(run), f"0 / {n}"] + ["-"] * 9, faults
    lengths = [len(s.moves) for _, s in valid]
    published = [e.published for e, _ in valid]
    known = [(e, s) for e, s in valid if e.optimal is not None]
    at_optimal = sum(1 for e, s in known if len(s.moves) == e.optimal)
    seconds = [s.seconds for _, s in valid]
    row = [
        setting(run),
        f"{len(valid)} / {n}"
        + (f" ({n - len(done)} over {run.time_limit:g} s)" if n > len(done) else ""),
        f"{statistics.mean(lengths):.2f}",
        f"{statistics.mean(lengths) / statistics.mean(published):.4f}",
        f"{at_optimal} / {len(known)}" if known else "-",
        duration(statistics.mean(seconds)),
        duration(statistics.median(seconds)),
        duration(max(seconds)),
        f"{statistics.mean(s.nodes for _, s in valid):,.0f}",
        f"{statistics.mean(s.lower_bound for _, s in valid):.2f}",
        f"{len(valid) - len(bad_claims)} / {len(valid)}",
    ]
    return row, faults


def every_core_row(run: SetRun) -> tuple[list[str], list[str]]:
    faults = []
    valid = 0
    same = 0
    for e, s, m in zip(run.entries, run.one, run.many, strict=True):
        if m is None:
            continue
        if not replays(e.board, m):
            faults.append(f"solve_many's moves do not solve {e.board}")
            continue
        valid += 1
        same += s is not None and len(s.moves) == len(m)
        w = s.weight if s is not None else None
        if s is not None and w is not None and w > 1.0 and len(m) > w * s.lower_bound + 1e-9:
            faults.append(f"solve_many's solution breaks the bound: {e.board}")
    n = len(run.entries)
    lengths = [len(m) for m in run.many if m is not None]
    one_total = sum(s.seconds for s in run.one if s is not None)
    row = [
        setting(run),
        f"{run.threads}",
        f"{valid} / {n}",
        f"{statistics.mean(lengths):.2f}" if lengths else "-",
        f"{same} / {n}",
        f"{run.many_seconds:.3g} s",
        duration(run.many_seconds / n),
        f"{one_total / run.many_seconds:.1f}x" if run.many_seconds > 0 else "-",
    ]
    return row, faults


def per_set(text: str, parse: Callable[[str], object]) -> dict[int, object]:
    """'1.5' for every set, or '24:1.25,35:2' set by set."""
    if ":" not in text:
        value = parse(text)
        return {name: value for name in SIDES}
    out: dict[int, object] = {}
    for part in text.split(","):
        name, _, value = part.partition(":")
        if int(name) not in SIDES:
            raise argparse.ArgumentTypeError(f"no set {name}: expected one of {list(SIDES)}")
        out[int(name)] = parse(value)
    return out


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0] if __doc__ else None)
    parser.add_argument("--sets", default="15,24,35,48", help="the sets by name (default all)")
    parser.add_argument("--limit", default="", help="boards a set, 0 for all (see above)")
    parser.add_argument("--time-limit", type=float, default=10.0, help="seconds a board (0: none)")
    parser.add_argument("--weight", default="", help="W, or per set: 24:1.25,35:2")
    parser.add_argument("--heuristic", default="", help="a heuristic, or per set: 15:pdb_663")
    parser.add_argument("--data", type=Path, default=DATA, help="the sets' directory")
    parser.add_argument("--no-many", action="store_true", help="skip the solve_many runs")
    parser.add_argument("--anytime", action="store_true", help="the anytime search (see above)")
    parser.add_argument("--all", action="store_true", help="with --anytime: every board")
    args = parser.parse_args()
    if args.anytime:
        if args.sets == parser.get_default("sets"):
            args.sets = ",".join(str(n) for n in ANYTIME_SECONDS)
        args.no_many = True

    names = [int(s) for s in args.sets.split(",")]
    if any(n not in SIDES for n in names):
        parser.error(f"--sets: expected names among {list(SIDES)}")
    weights = {**WEIGHTS, **(per_set(args.weight, float) if args.weight else {})}
    if args.anytime:
        limits: dict[int, object] = {n: 0 if args.all else ANYTIME_LIMIT for n in SIDES}
        limits.update(per_set(args.limit, int) if args.limit else {})
    else:
        limits = {**LIMITS, **(per_set(args.limit, int) if args.limit else {})}
    time_limit_given = args.time_limit != parser.get_default("time_limit")
    heuristics = per_set(args.heuristic, str) if args.heuristic else {}

    def progress(text: str) -> None:
        print(text, file=sys.stderr, flush=True)

    runs = []
    for name in names:
        side = SIDES[name]
        entries = read_set(args.data / f"deepcubea_{name}.txt", side)
        limit = int(str(limits[name]))
        if limit > 0:
            entries = entries[:limit]
        weight = float(str(weights[name]))
        heuristic = str(heuristics[name]) if name in heuristics else None
        seconds = args.time_limit
        if args.anytime and not time_limit_given:
            seconds = ANYTIME_SECONDS.get(name, args.time_limit)
        run = SetRun(name, side, weight, "", entries, seconds, anytime=args.anytime)
        run.prepare_seconds, run.heuristic = warm(side, weight, heuristic)
        progress(f"{name}: tables ready in {run.prepare_seconds:.1f} s; {len(entries)} boards")
        one_core(run, heuristic, progress)
        if not args.no_many:
            every_core(run, heuristic)
        runs.append(run)

    faults: list[str] = []
    one_rows, many_rows = [], []
    for run in runs:
        row, found = one_core_row(run)
        one_rows.append(row)
        faults += found
        if not args.no_many:
            row, found = every_core_row(run)
            many_rows.append(row)
            faults += found
    print("**One core, one board at a time (the search's own seconds)**\n")
    headers = ["set", "solved", "mean length", "/ published", "optimal", "mean", "median"]
    headers += ["max", "mean nodes", "mean lower bound", "bounds hold"]
    print(table(headers, one_rows))
    if many_rows:
        print("\n**Every core: solve_many over the same boards**\n")
        headers = ["set", "threads", "solved", "mean length", "length as one core", "wall"]
        headers += ["wall / board", "one core's sum / wall"]
        print(table(headers, many_rows))
    print(
        "\nTables built or loaded first: "
        + ", ".join(f"{run.name} {run.prepare_seconds:.1f} s" for run in runs)
    )
    for f in faults:
        print(f"FAULT: {f}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
