#!/usr/bin/env python3.12
"""Benchmarks of the installed korvane module, run by hand: `python3.12 bench/bench.py [--quick]`.

Measured side by side in one run:
  * the per-call cost of every method at mode 4, against the cost floor of a do-nothing C
    method with the same calling convention (bench/floor/floor.c, built at start by the CMake
    target korvane_bench_floor for this interpreter) and
    against the same class written in plain Python (bench/reference.py);
  * move_sequence throughput on a 100,000-character text at modes 3, 4, 8, 32 and 128;
  * construction time at the same modes;
  * the memory of one game at modes 4 and 128.
Targets are ratios measured in the same run. The script prints PASS or MISS for each and
always exits 0 unless the benchmark itself could not run: a missed target is a finding.
"""

from __future__ import annotations

import argparse
import contextlib
import ctypes
import gc
import importlib.util
import json
import os
import platform
import random
import subprocess
import sys
import sysconfig
import tempfile
import time
import timeit
import tracemalloc
from collections.abc import Callable
from dataclasses import dataclass
from pathlib import Path
from types import ModuleType
from typing import Any

import korvane

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(HERE))
import reference  # noqa: E402

MODES = (3, 4, 8, 32, 128)
TEXT_LENGTH = 100_000
# Methods whose target is their cost against the calling-convention floor, not pure Python.
FLOOR_TARGETS = ("move_tile", "get_mode")


@dataclass
class Row:
    what: str
    ours: str
    other: str
    ratio: float | None
    target: str
    passed: bool | None

    def status(self) -> str:
        if self.passed is None:
            return ""
        return "PASS" if self.passed else "MISS"


@dataclass
class Settings:
    repeat: int
    call_seconds: float  # time aimed at for one timing repeat of a per-call measurement
    reference_text: int  # characters of the throughput text given to the pure-Python class
    memory_games: dict[int, tuple[int, int]]  # mode: (korvane games, pure-Python games)


def build_floor(build: Path) -> tuple[ModuleType, str]:
    """Builds the CMake target korvane_bench_floor (bench/floor) for this interpreter in
    `build`, imports it, and names the compiler that built it."""
    cmake = os.environ.get("CMAKE", "cmake")
    configure = [
        cmake,
        "-S",
        str(ROOT),
        "-B",
        str(build),
        "-DKORVANE_BUILD_BENCH=ON",
        "-DKORVANE_BUILD_TESTS=OFF",
        "-DKORVANE_BUILD_MODULE=OFF",
        "-DCMAKE_BUILD_TYPE=Release",
        f"-DPython_EXECUTABLE={sys.executable}",
    ]
    subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(
        [cmake, "--build", str(build), "--target", "korvane_bench_floor"],
        check=True,
        stdout=subprocess.DEVNULL,
    )
    suffix = sysconfig.get_config_var("EXT_SUFFIX") or ".so"
    target = build / "bench" / "floor" / f"floor{suffix}"
    spec = importlib.util.spec_from_file_location("floor", target)
    assert spec is not None and spec.loader is not None
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module, compiler_version(build)


def compiler_version(build: Path) -> str:
    """The first line of --version of the C compiler in the build's CMake cache."""
    compiler = "cc"
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("CMAKE_C_COMPILER:"):
            compiler = line.split("=", 1)[1]
    out = subprocess.run([compiler, "--version"], capture_output=True, text=True, check=False)
    return out.stdout.splitlines()[0] if out.stdout else compiler


class Sampler:
    """One timed statement, written `unroll` times per loop to amortise the loop, with a loop
    count calibrated to a quarter of `call_seconds`; keeps the best seconds per call seen."""

    def __init__(
        self,
        stmt: str,
        namespace: dict[str, Any],
        settings: Settings,
        setup: str = "pass",
        unroll: int = 10,
        per: int = 1,
    ) -> None:
        self.timer = timeit.Timer("\n".join([stmt] * unroll), setup=setup, globals=namespace)
        self.calls = unroll * per
        number, elapsed = 1, 0.0
        while elapsed < settings.call_seconds / 4:
            number *= 2
            elapsed = self.timer.timeit(number)
        self.number = max(1, int(number * settings.call_seconds / max(elapsed, 1e-9) / 4))
        self.best = float("inf")

    def sample(self) -> None:
        self.best = min(self.best, self.timer.timeit(self.number) / (self.number * self.calls))


def sample_together(samplers: list[Sampler], repeat: int) -> None:
    """Samples the statements in turn, so that a disturbance of the machine hits all alike."""
    for _ in range(repeat):
        for sampler in samplers:
            sampler.sample()


def per_call(
    stmt: str, namespace: dict[str, Any], settings: Settings, setup: str = "pass", unroll: int = 10
) -> float:
    """Best seconds per call of `stmt`."""
    sampler = Sampler(stmt, namespace, settings, setup, unroll)
    sample_together([sampler], settings.repeat)
    return sampler.best


def ns(seconds: float) -> str:
    return f"{seconds * 1e9:,.1f} ns"


def us(seconds: float) -> str:
    return f"{seconds * 1e6:,.1f} µs" if seconds < 1e-3 else f"{seconds * 1e3:,.2f} ms"


def random_text(length: int, seed: int) -> str:
    return "".join(random.Random(seed).choices("UDLR", k=length))


def call_costs(floor: ModuleType, settings: Settings) -> list[Row]:
    """Per-call cost of every method at mode 4 against the floor and against plain Python.

    Each method is sampled in turn with its floor and its pure-Python twin; a floor's figure is
    its best over the whole run.
    """
    ns_floor = {"f": floor.Floor()}
    noargs = Sampler("f.noargs()", ns_floor, settings)
    onestr = Sampler("f.onestr('U')", ns_floor, settings)
    grid = Sampler("f.grid4()", ns_floor, settings)
    # A move_tile loop logs every character; emptying the log before each sample keeps it short.
    reset = "g.move_sequence('')"
    # name: (statement, setup, calls per statement, floor of its calling convention)
    calls = {
        "move_sequence": ("g.move_sequence('UDLR')", reset, 1, onestr),
        "get_puzzle": ("g.get_puzzle()", "pass", 1, grid),
        "move_tile": ("g.move_tile('U'); g.move_tile('D')", reset, 2, onestr),
        "duration": ("g.duration()", "pass", 1, noargs),
        "get_cmds_str": ("g.get_cmds_str()", "pass", 1, noargs),
        "get_mode": ("g.get_mode()", "pass", 1, noargs),
    }
    measured: dict[str, tuple[Sampler, Sampler, Sampler]] = {}
    for name, (stmt, setup, per, floor_sampler) in calls.items():
        mine = Sampler(stmt, {"g": korvane.PuzzleCore(4)}, settings, setup, per=per)
        twin = Sampler(stmt, {"g": reference.PuzzleCore(4)}, settings, setup, per=per)
        sample_together([floor_sampler, mine, twin], settings.repeat)
        measured[name] = (mine, twin, floor_sampler)

    rows = [
        Row("floor: METH_NOARGS no-op", ns(noargs.best), "", None, "", None),
        Row("floor: METH_FASTCALL|KEYWORDS, one str", ns(onestr.best), "", None, "", None),
        Row("floor: METH_NOARGS making a 4x4 list of lists", ns(grid.best), "", None, "", None),
    ]
    for name, (ours_s, theirs_s, floor_s) in measured.items():
        ours, theirs, floor_cost = ours_s.best, theirs_s.best, floor_s.best
        ratio = theirs / ours
        bound = theirs / floor_cost
        label, target, passed = f"{name} vs pure Python", f">= 3x (floor {bound:,.1f}x)", None
        if name == "move_sequence":
            label, target = f"{name}('UDLR') vs pure Python", "(see throughput)"
        elif name in FLOOR_TARGETS:
            # Their target is set against the floor (below); this row is for comparison.
            target = f"(floor {bound:,.1f}x)"
        else:
            # No method can beat its floor: pure Python / floor bounds the reachable ratio.
            passed = ratio >= 3.0
        rows.append(Row(label, ns(ours), ns(theirs), ratio, target, passed))
        if name == "get_puzzle":
            rows.append(
                Row(
                    "get_puzzle vs list-making floor",
                    ns(ours),
                    ns(floor_cost),
                    ours / floor_cost,
                    "",
                    None,
                )
            )
        if name == "move_tile":
            rows.append(
                Row(
                    "move_tile vs FASTCALL floor",
                    ns(ours),
                    ns(floor_cost),
                    ours / floor_cost,
                    "<= 1.5x floor",
                    ours <= 1.5 * floor_cost,
                )
            )
        if name == "get_mode":
            rows.append(
                Row(
                    "get_mode vs NOARGS floor",
                    ns(ours),
                    ns(floor_cost),
                    ours / floor_cost,
                    "<= 1.3x floor",
                    ours <= 1.3 * floor_cost,
                )
            )
    return rows


def sequence_rate(make: Callable[[int], Any], mode: int, text: str, repeat: int) -> float:
    """Best characters per second that move_sequence applies to `text` on a game of `mode`.

    A random text can solve a small board before its end, and move_sequence then stops; the
    rate counts the characters actually applied (the log), on a fresh game when a run stopped
    within its first thousand characters.
    """
    best = 0.0
    for _ in range(repeat):
        for _attempt in range(20):
            game = make(mode)
            start = time.perf_counter()
            game.move_sequence(text)
            elapsed = time.perf_counter() - start
            applied = len(game.get_cmds_str())
            if applied >= min(1000, len(text)):
                break
        best = max(best, applied / elapsed)
    return best


def throughput(settings: Settings) -> list[Row]:
    rows = []
    text = random_text(TEXT_LENGTH, 1)
    for mode in MODES:
        ours = sequence_rate(korvane.PuzzleCore, mode, text, min(settings.repeat, 7))
        theirs = sequence_rate(
            reference.PuzzleCore, mode, text[: settings.reference_text], min(settings.repeat, 3)
        )
        ratio = ours / theirs
        target, passed = (">= 100x", ratio >= 100.0) if mode == 4 else ("", None)
        rows.append(
            Row(
                f"move_sequence chars/s, mode {mode}",
                f"{ours:,.0f}/s",
                f"{theirs:,.0f}/s",
                ratio,
                target,
                passed,
            )
        )
    return rows


def construction(settings: Settings) -> list[Row]:
    rows = []
    for mode in MODES:
        ours = per_call(f"K({mode})", {"K": korvane.PuzzleCore}, settings, unroll=1)
        theirs = per_call(f"P({mode})", {"P": reference.PuzzleCore}, settings, unroll=1)
        ratio = theirs / ours
        target, passed = (">= 50x", ratio >= 50.0) if mode == 4 else ("", None)
        rows.append(Row(f"construction, mode {mode}", us(ours), us(theirs), ratio, target, passed))
    return rows


class _Mallinfo2(ctypes.Structure):
    _fields_ = [
        (name, ctypes.c_size_t)
        for name in (
            "arena",
            "ordblks",
            "smblks",
            "hblks",
            "hblkhd",
            "usmblks",
            "fsmblks",
            "uordblks",
            "fordblks",
            "keepcost",
        )
    ]


def _native_heap_in_use() -> int | None:
    """Bytes the C allocator has handed out (glibc mallinfo2), or None without it."""
    try:
        libc = ctypes.CDLL(None)
        fn = libc.mallinfo2
    except (OSError, AttributeError):
        return None
    fn.restype = _Mallinfo2
    info = fn()
    return int(info.uordblks + info.hblkhd)


def _rss() -> int:
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def measure_memory(kind: str, mode: int, count: int) -> dict[str, float]:
    """Bytes per game of `kind` ("korvane" or "python") at `mode`, over `count` games."""
    gc.collect()
    games: list[Any] = [None] * count
    if kind == "python":
        tracemalloc.start()
        before = tracemalloc.get_traced_memory()[0]
        for i in range(count):
            games[i] = reference.PuzzleCore(mode)
        after = tracemalloc.get_traced_memory()[0]
        tracemalloc.stop()
        return {"bytes": (after - before) / count}
    heap0, rss0 = _native_heap_in_use(), _rss()
    for i in range(count):
        games[i] = korvane.PuzzleCore(mode)
    heap1, rss1 = _native_heap_in_use(), _rss()
    result = {"rss": (rss1 - rss0) / count, "object": float(sys.getsizeof(games[0]))}
    if heap0 is not None and heap1 is not None:
        result["bytes"] = (heap1 - heap0) / count + result["object"]
    return result


def memory(settings: Settings) -> list[Row]:
    """Memory of one game, each figure measured in a fresh interpreter.

    korvane's game lives in native memory that tracemalloc cannot see. Its size is the growth
    of the C allocator's in-use bytes (glibc mallinfo2) over N games, divided by N, plus the
    Python object itself (sys.getsizeof: the type's basic size); the growth of the resident
    set over the same N games, divided by N, is shown beside it as a cross-check (it counts
    whole pages, and allocator slack). The pure-Python game is measured with tracemalloc over
    N games, divided by N.
    """

    def child(kind: str, mode: int, count: int) -> dict[str, float]:
        out = subprocess.run(
            [sys.executable, __file__, "--memory-child", kind, str(mode), str(count)],
            capture_output=True,
            text=True,
            check=True,
        )
        result: dict[str, float] = json.loads(out.stdout)
        return result

    rows = []
    for mode, (count, python_count) in settings.memory_games.items():
        ours = child("korvane", mode, count)
        theirs = child("python", mode, python_count)["bytes"]
        rss = f"RSS {ours['rss'] / 1024:,.1f} KiB"
        if "bytes" in ours:
            size, text = ours["bytes"], f"{ours['bytes'] / 1024:,.1f} KiB ({rss})"
        else:
            size, text = ours["rss"], rss
        rows.append(
            Row(
                f"memory per game, mode {mode} (N={count}/{python_count})",
                text,
                f"{theirs / 1024:,.1f} KiB",
                theirs / size,
                "",
                None,
            )
        )
    return rows


def print_table(title: str, rows: list[Row], markdown: bool = False) -> None:
    if markdown:
        print(f"\n{title}\n")
        print("| measure | korvane | other | ratio | target | |")
        print("|---|---:|---:|---:|---|---|")
        for r in rows:
            ratio = f"{r.ratio:,.2f}x" if r.ratio is not None else ""
            cells = (r.what, r.ours, r.other, ratio, r.target, r.status())
            print("| " + " | ".join(c.replace("|", "\\|") for c in cells) + " |")
        return
    print(f"\n{title}")
    header = ("measure", "korvane", "other", "ratio", "target", "")
    widths = [
        max(len(header[0]), *(len(r.what) for r in rows)),
        max(len(header[1]), *(len(r.ours) for r in rows)),
        max(len(header[2]), *(len(r.other) for r in rows)),
        9,
        max(len(header[4]), *(len(r.target) for r in rows)),
        4,
    ]
    line = "  ".join(h.ljust(w) for h, w in zip(header, widths, strict=True))
    print(line.rstrip())
    print("-" * len(line.rstrip()))
    for r in rows:
        ratio = f"{r.ratio:,.2f}x" if r.ratio is not None else ""
        cells = (r.what, r.ours, r.other, ratio, r.target, r.status())
        print(
            "  ".join(
                c.ljust(w) if i != 3 else c.rjust(w)
                for i, (c, w) in enumerate(zip(cells, widths, strict=True))
            ).rstrip()
        )


def machine() -> str:
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} logical cores"


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument(
        "--quick",
        action="store_true",
        help="fewer and shorter repeats (under a minute); numbers are noisier",
    )
    parser.add_argument("--markdown", action="store_true", help="print the tables as Markdown")
    parser.add_argument(
        "--floor-build",
        type=Path,
        metavar="DIR",
        help="CMake build directory for the floor module (default: a temporary one)",
    )
    parser.add_argument(
        "--memory-child", nargs=3, metavar=("KIND", "MODE", "N"), help=argparse.SUPPRESS
    )
    args = parser.parse_args(argv)
    if args.memory_child:
        kind, mode, count = args.memory_child
        print(json.dumps(measure_memory(kind, int(mode), int(count))))
        return 0
    if args.quick:
        settings = Settings(
            repeat=5,
            call_seconds=0.05,
            reference_text=5_000,
            memory_games={4: (5_000, 200), 128: (40, 10)},
        )
    else:
        settings = Settings(
            repeat=20,
            call_seconds=0.2,
            reference_text=TEXT_LENGTH,
            memory_games={4: (50_000, 1_000), 128: (300, 30)},
        )

    started = time.perf_counter()
    print(f"korvane benchmark{' (quick)' if args.quick else ''}")
    print(f"machine: {machine()}")
    print(f"python:  {sys.version.split()[0]} ({sys.executable})")
    print(f"korvane: {korvane.__file__}")
    with contextlib.ExitStack() as stack:
        build = args.floor_build or Path(
            stack.enter_context(tempfile.TemporaryDirectory(prefix="korvane-floor-"))
        )
        floor, compiler = build_floor(build)
        print(f"floor:   {compiler}, CMake Release build")
        print("ratio:   how many times faster korvane is than the other column, except for the")
        print("         floor rows, where it is korvane's cost in units of the floor's")
        rows = call_costs(floor, settings)
    md = args.markdown
    print_table("Per-call cost at mode 4 (best of repeats)", rows, md)
    rows_t = throughput(settings)
    text_note = (
        ""
        if settings.reference_text == TEXT_LENGTH
        else (f"; pure Python given the first {settings.reference_text:,}")
    )
    print_table(f"move_sequence on a {TEXT_LENGTH:,}-character text{text_note}", rows_t, md)
    rows_c = construction(settings)
    print_table("Construction (new game: build, clock, 1000 scramble moves)", rows_c, md)
    rows_m = memory(settings)
    print_table(
        "Memory of one game (korvane: C heap growth / N + object; other: tracemalloc)", rows_m, md
    )
    all_rows = rows + rows_t + rows_c + rows_m
    misses = [r.what for r in all_rows if r.passed is False]
    print(
        f"\n{sum(r.passed is True for r in all_rows)} targets met, {len(misses)} missed"
        f"{': ' + '; '.join(misses) if misses else ''}"
    )
    print(f"elapsed: {time.perf_counter() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
