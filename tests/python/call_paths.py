"""Every call path into the module, right and wrong: one table for the leak and reference-count
checks (tests/python/test_leaks.py) and the valgrind workload (tools/ci/valgrind_workload.py).

A new method, or a new road through one, is added here once as a row.
"""

from __future__ import annotations

from collections.abc import Callable
from dataclasses import dataclass, field
from typing import Any

import korvane

from support import Index, StrSub, internal_fault_class


class _Game:
    """Marks the receiver of a row as the game the caller supplies."""


GAME = _Game()


@dataclass(frozen=True)
class CallPath:
    """One call: PuzzleCore(*args, **kwargs) when `method` is None, else `method` of the
    receiver (the supplied game, or another object through the method descriptor). `expected`
    is the exception the call must raise, None for a call that returns."""

    name: str
    method: str | None
    args: tuple[Any, ...] = ()
    kwargs: dict[str, Any] = field(default_factory=dict)
    expected: type[BaseException] | None = None
    receiver: object = GAME

    @property
    def on_game(self) -> bool:
        return self.method is not None and self.receiver is GAME

    def objects(self, game: korvane.PuzzleCore) -> list[object]:
        """What the call holds references to: the type, the receiver, the arguments, their
        types and the keyword names."""
        receiver = game if self.receiver is GAME else self.receiver
        values = [*self.args, *self.kwargs.values()]
        return [korvane.PuzzleCore, receiver, *values, *map(type, values), *self.kwargs]

    def bind(self, game: korvane.PuzzleCore) -> Callable[[], None]:
        """A call without arguments that makes this call once and checks its outcome."""
        args, kwargs, expected = self.args, self.kwargs, self.expected
        target: Callable[..., object]
        if self.method is None:
            target = korvane.PuzzleCore
        elif self.receiver is GAME:
            target = getattr(game, self.method)
        else:
            target = getattr(korvane.PuzzleCore, self.method)
            args = (self.receiver, *args)

        if expected is None:

            def returns() -> None:
                target(*args, **kwargs)

            return returns

        def raises() -> None:
            try:
                target(*args, **kwargs)
            except expected:
                return
            raise AssertionError(f"{self.name}: no {expected.__name__}")

        return raises


def _paths() -> list[CallPath]:
    fault = internal_fault_class()
    long_text = "".join(["ulDRx"] * 400)
    new, tile, seq = None, "move_tile", "move_sequence"
    return [
        CallPath("new", new, (3,)),
        CallPath("new-keyword", new, (), {"mode": 3}),
        CallPath("new-index", new, (Index(2),)),
        CallPath("new-missing", new, (), {}, TypeError),
        CallPath("new-two", new, (3, 4), {}, TypeError),
        CallPath("new-twice", new, (3,), {"mode": 3}, TypeError),
        CallPath("new-unexpected", new, (), {"size": 3}, TypeError),
        CallPath("new-negative", new, (-1,), {}, OverflowError),
        CallPath("new-huge", new, (2**64,), {}, OverflowError),
        CallPath("new-str", new, ("3",), {}, TypeError),
        CallPath("new-str-subclass", new, (StrSub("3"),), {}, TypeError),
        CallPath("new-float", new, (3.0,), {}, TypeError),
        CallPath("new-float-fraction", new, (3.5,), {}, TypeError),
        CallPath("new-index-raises", new, (Index(ValueError),), {}, ValueError),
        CallPath("new-index-type-error", new, (Index(TypeError),), {}, TypeError),
        CallPath("new-index-non-int", new, (Index("x"),), {}, TypeError),
        CallPath("new-index-fault", new, (Index(fault),), {}, fault),
        CallPath("new-zero", new, (0,), {}, fault),
        CallPath("new-capacity", new, (2**61,), {}, fault),
        CallPath("new-too-big", new, (10**6,), {}, MemoryError),
        CallPath("tile", tile, ("U",)),
        CallPath("tile-subclass", tile, (StrSub("L"),)),
        CallPath("tile-keyword", tile, (), {"direction": "D"}),
        CallPath("tile-keyword-subclass", tile, (), {"direction": StrSub("L")}),
        CallPath("tile-other", tile, ("\U0001f600",)),
        CallPath("tile-missing", tile, (), {}, TypeError),
        CallPath("tile-two", tile, ("U", "D"), {}, TypeError),
        CallPath("tile-surplus-subclass", tile, (StrSub("U"), StrSub("U")), {}, TypeError),
        CallPath("tile-twice", tile, ("U",), {"direction": "D"}, TypeError),
        CallPath("tile-unexpected", tile, (), {"dir": "U"}, TypeError),
        CallPath("tile-surrogate-keyword", tile, (), {"\ud800": "U"}, TypeError),
        CallPath("tile-int", tile, (5,), {}, TypeError),
        CallPath("tile-big-int", tile, (10**30,), {}, TypeError),
        CallPath("tile-bytes", tile, (b"U",), {}, TypeError),
        CallPath("tile-long", tile, (long_text,), {}, ValueError),
        CallPath("tile-long-subclass", tile, (StrSub("UU"),), {}, ValueError),
        CallPath("tile-empty", tile, ("",), {}, ValueError),
        CallPath("tile-surrogate", tile, ("\ud800",), {}, UnicodeEncodeError),
        CallPath("sequence", seq, ("ulDR",)),
        CallPath("sequence-long", seq, (long_text + "ß" * 50,)),
        CallPath("sequence-upper-cased", seq, ("ulDR" * 10 + "ß ŉ ﬀ ᾳ é",)),
        CallPath("sequence-empty", seq, ("",)),
        CallPath("sequence-subclass", seq, (StrSub("ul"),)),
        CallPath("sequence-missing", seq, (), {}, TypeError),
        CallPath("sequence-none", seq, (None,), {}, TypeError),
        CallPath("sequence-bytes", seq, (b"U",), {}, TypeError),
        CallPath("sequence-bytearray", seq, (bytearray(b"U"),), {}, TypeError),
        CallPath("sequence-surrogate", seq, ("U\udfffD",), {}, UnicodeEncodeError),
        CallPath("sequence-surrogate-subclass", seq, (StrSub("\ud800"),), {}, UnicodeEncodeError),
        CallPath("puzzle", "get_puzzle"),
        CallPath("cmds", "get_cmds_str"),
        CallPath("mode", "get_mode"),
        CallPath("duration", "duration"),
        CallPath("puzzle-argument", "get_puzzle", (1,), {}, TypeError),
        CallPath("mode-keyword", "get_mode", (), {"x": 1}, TypeError),
        CallPath("wrong-receiver", tile, ("U",), {}, TypeError, receiver=5),
    ]


CALL_PATHS = _paths()
