"""Every success and error path, run thousands of times, leaks nothing.

For each path of tests/python/call_paths.py: the reference counts of the type, the receiver,
the arguments and their types come back exactly, Python memory (tracemalloc) does not grow,
and native memory (glibc's in-use bytes from mallinfo2) grows by less than one small
allocation per call would add.
"""

from __future__ import annotations

import ctypes
import gc
import sys
import tracemalloc

import korvane
import pytest

from call_paths import CALL_PATHS, CallPath
from support import SANITIZED, quiet_stderr

CALLS = 1_000 if SANITIZED else 10_000
PY_CALLS = 500 if SANITIZED else 3_000
# One leaked 16-byte allocation per call (a 32-byte chunk to glibc) over CALLS calls is
# 320 KB; a leaked Python object per call is at least 16 bytes * PY_CALLS = 48 KB.
NATIVE_TOLERANCE = 64 * 1024
PYTHON_TOLERANCE = 24 * 1024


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


def _native_probe():
    try:
        mallinfo2 = ctypes.CDLL(None).mallinfo2
    except AttributeError:
        return None
    mallinfo2.restype = _Mallinfo2
    mallinfo2.argtypes = []

    def in_use() -> int:
        info = mallinfo2()
        return info.uordblks + info.hblkhd

    return in_use


native_in_use = None if SANITIZED else _native_probe()

# The methods run on a game of side 3 (the general move) and of side 4 (its own fast path).
_GAMES = {side: korvane.PuzzleCore(side) for side in (3, 4)}


def _reset(path: CallPath, game: korvane.PuzzleCore) -> None:
    if path.on_game:
        game.move_sequence("")  # empties the log, so move_tile's log growth starts low


# Every success and error path, for each of the leak checks below; the methods on both games.
over_every_path = pytest.mark.parametrize(
    ("path", "side"),
    [
        pytest.param(path, side, id=f"{path.name}-side{side}" if path.on_game else path.name)
        for path in CALL_PATHS
        for side in (_GAMES if path.on_game else [4])
    ],
)


def _refcounts(objects: list[object]) -> list[int]:
    return [sys.getrefcount(obj) for obj in objects]


@over_every_path
def test_no_reference_or_native_leak(path: CallPath, side: int) -> None:
    game = _GAMES[side]
    call = path.bind(game)
    tracked = path.objects(game)
    with quiet_stderr():
        _reset(path, game)
        for _ in range(200):
            call()
        _reset(path, game)
        gc.collect()
        before = _refcounts(tracked)
        native_before = native_in_use() if native_in_use else 0
        for _ in range(CALLS):
            call()
        gc.collect()
        native_after = native_in_use() if native_in_use else 0
        after = _refcounts(tracked)
    assert after == before
    if native_in_use:
        # move_tile logs one character per call: the log's own growth is allowed for.
        logged = 0
        if path.method == "move_tile" and path.on_game:
            logged = len(game.get_cmds_str().encode())
        assert native_after - native_before < NATIVE_TOLERANCE + 2 * logged


@over_every_path
def test_no_python_memory_growth(path: CallPath, side: int) -> None:
    game = _GAMES[side]
    call = path.bind(game)
    with quiet_stderr():
        _reset(path, game)
        tracemalloc.start()
        try:
            for _ in range(200):
                call()
            gc.collect()
            before = tracemalloc.get_traced_memory()[0]
            for _ in range(PY_CALLS):
                call()
            gc.collect()
            after = tracemalloc.get_traced_memory()[0]
        finally:
            tracemalloc.stop()
    assert after - before < PYTHON_TOLERANCE


def test_dropped_games_free_their_boards() -> None:
    """Large boards created and dropped in turn: native memory comes back each time."""
    if native_in_use is None:
        pytest.skip("mallinfo2 is not available")
    korvane.PuzzleCore(200)  # warm up
    gc.collect()
    before = native_in_use()
    for _ in range(20):
        game = korvane.PuzzleCore(200)  # two 160 KB grids and the log
        del game
    gc.collect()
    assert native_in_use() - before < NATIVE_TOLERANCE
