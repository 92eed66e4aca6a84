"""Every success and error path, run thousands of times, leaks nothing.

For each path: the reference counts of the type, the receiver and the arguments come back
exactly, Python memory (tracemalloc) does not grow, and native memory (glibc's in-use bytes
from mallinfo2) grows by less than one small allocation per call would add.
"""

from __future__ import annotations

import contextlib
import ctypes
import gc
import os
import sys
import tracemalloc

import korvane
import pytest

SANITIZED = bool(os.environ.get("KORVANE_SANITIZED"))
CALLS = 1_000 if SANITIZED else 10_000
PY_CALLS = 500 if SANITIZED else 3_000
# One leaked 16-byte allocation per call (a 32-byte chunk to glibc) over CALLS calls is
# 320 KB; a leaked Python object per call is at least 16 bytes * PY_CALLS = 48 KB.
NATIVE_TOLERANCE = 64 * 1024
PYTHON_TOLERANCE = 24 * 1024


class _Mallinfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
        "fordblks", "keepcost")]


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


class Text(str):
    pass


class Index:
    """Converts through __index__ to `value`, or raises a new `value()` if it is a class."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        if isinstance(self.value, type):
            raise self.value("from __index__")
        return self.value


@contextlib.contextmanager
def quiet_stderr():
    """Fault reports (file descriptor 2) and tracebacks (sys.stderr) go to /dev/null."""
    saved_fd = os.dup(2)
    saved_stream = sys.stderr
    with open(os.devnull, "w") as null:
        os.dup2(null.fileno(), 2)
        sys.stderr = null
        try:
            yield
        finally:
            sys.stderr = saved_stream
            os.dup2(saved_fd, 2)
            os.close(saved_fd)


def _internal_fault_class() -> type[BaseException]:
    with quiet_stderr():
        try:
            korvane.PuzzleCore(0)
        except BaseException as error:  # noqa: B036 - InternalFault derives from BaseException
            return type(error)
    raise AssertionError("PuzzleCore(0) did not fault")


def _paths():
    """(name, receiver or None, method name or None, args, kwargs, expected exception)."""
    fault = _internal_fault_class()
    game = korvane.PuzzleCore(4)
    long_text = "".join(["ulDRx"] * 400)
    ok = None
    return [
        ("new", None, None, (3,), {}, ok),
        ("new-keyword", None, None, (), {"mode": 3}, ok),
        ("new-index", None, None, (Index(2),), {}, ok),
        ("new-missing", None, None, (), {}, TypeError),
        ("new-two", None, None, (3, 4), {}, TypeError),
        ("new-twice", None, None, (3,), {"mode": 3}, TypeError),
        ("new-unexpected", None, None, (), {"size": 3}, TypeError),
        ("new-negative", None, None, (-1,), {}, OverflowError),
        ("new-huge", None, None, (2**64,), {}, OverflowError),
        ("new-str", None, None, ("3",), {}, TypeError),
        ("new-float", None, None, (3.0,), {}, TypeError),
        ("new-index-raises", None, None, (Index(ValueError),), {}, ValueError),
        ("new-index-type-error", None, None, (Index(TypeError),), {}, TypeError),
        ("new-index-non-int", None, None, (Index("x"),), {}, TypeError),
        ("new-index-fault", None, None, (Index(fault),), {}, fault),
        ("new-zero", None, None, (0,), {}, fault),
        ("new-capacity", None, None, (2**61,), {}, fault),
        ("new-too-big", None, None, (10**6,), {}, MemoryError),
        ("tile", game, "move_tile", ("U",), {}, ok),
        ("tile-subclass", game, "move_tile", (Text("L"),), {}, ok),
        ("tile-keyword", game, "move_tile", (), {"direction": "D"}, ok),
        ("tile-other", game, "move_tile", ("\U0001F600",), {}, ok),
        ("tile-missing", game, "move_tile", (), {}, TypeError),
        ("tile-two", game, "move_tile", ("U", "D"), {}, TypeError),
        ("tile-twice", game, "move_tile", ("U",), {"direction": "D"}, TypeError),
        ("tile-unexpected", game, "move_tile", (), {"dir": "U"}, TypeError),
        ("tile-surrogate-keyword", game, "move_tile", (), {"\ud800": "U"}, TypeError),
        ("tile-int", game, "move_tile", (5,), {}, TypeError),
        ("tile-bytes", game, "move_tile", (b"U",), {}, TypeError),
        ("tile-long", game, "move_tile", (long_text,), {}, ValueError),
        ("tile-empty", game, "move_tile", ("",), {}, ValueError),
        ("tile-surrogate", game, "move_tile", ("\ud800",), {}, UnicodeEncodeError),
        ("sequence", game, "move_sequence", ("ulDR",), {}, ok),
        ("sequence-long", game, "move_sequence", (long_text + "ß" * 50,), {}, ok),
        ("sequence-empty", game, "move_sequence", ("",), {}, ok),
        ("sequence-subclass", game, "move_sequence", (Text("ul"),), {}, ok),
        ("sequence-missing", game, "move_sequence", (), {}, TypeError),
        ("sequence-none", game, "move_sequence", (None,), {}, TypeError),
        ("sequence-surrogate", game, "move_sequence", ("U\udfffD",), {}, UnicodeEncodeError),
        ("puzzle", game, "get_puzzle", (), {}, ok),
        ("cmds", game, "get_cmds_str", (), {}, ok),
        ("mode", game, "get_mode", (), {}, ok),
        ("duration", game, "duration", (), {}, ok),
        ("puzzle-argument", game, "get_puzzle", (1,), {}, TypeError),
        ("mode-keyword", game, "get_mode", (), {"x": 1}, TypeError),
        ("wrong-receiver", 5, "move_tile", ("U",), {}, TypeError),
    ]


_PATHS = _paths()


def _caller(receiver, method, args, kwargs, expected):
    if receiver is None:
        target = korvane.PuzzleCore
    elif isinstance(receiver, korvane.PuzzleCore):
        target = getattr(receiver, method)
    else:
        descriptor = getattr(korvane.PuzzleCore, method)
        args = (receiver, *args)

        def target(*a, **k):
            return descriptor(*a, **k)

    if expected is None:
        return lambda: target(*args, **kwargs)

    def call():
        try:
            target(*args, **kwargs)
        except expected:
            return
        raise AssertionError("no exception")

    return call


def _tracked(receiver, args, kwargs):
    return [korvane.PuzzleCore, receiver, *args, *kwargs.values(), *kwargs.keys()]


def _refcounts(objects):
    return [sys.getrefcount(obj) for obj in objects]


def _reset(receiver):
    if isinstance(receiver, korvane.PuzzleCore):
        receiver.move_sequence("")  # empties the log, so move_tile's log growth starts low


# Every success and error path, for each of the leak checks below.
over_every_path = pytest.mark.parametrize(
    "receiver, method, args, kwargs, expected",
    [p[1:] for p in _PATHS],
    ids=[p[0] for p in _PATHS],
)


@over_every_path
def test_no_reference_or_native_leak(receiver, method, args, kwargs, expected) -> None:
    call = _caller(receiver, method, args, kwargs, expected)
    tracked = _tracked(receiver, args, kwargs)
    with quiet_stderr():
        _reset(receiver)
        for _ in range(200):
            call()
        _reset(receiver)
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
        if method == "move_tile" and isinstance(receiver, korvane.PuzzleCore):
            logged = len(receiver.get_cmds_str().encode())
        assert native_after - native_before < NATIVE_TOLERANCE + 2 * logged


@over_every_path
def test_no_python_memory_growth(receiver, method, args, kwargs, expected) -> None:
    call = _caller(receiver, method, args, kwargs, expected)
    with quiet_stderr():
        _reset(receiver)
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
