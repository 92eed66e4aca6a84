"""Drives real games and the pure-Python model side by side over random call sequences.

Every step calls one method of the module and the same method of the model with the same
arguments, right or wrong, and compares the result or the exception (class and text); after
every step the board and the command log must agree too. The profile comes from the
KORVANE_HYPOTHESIS_PROFILE environment variable: "ci" (default), "deep" or "sanitize".
"""

from __future__ import annotations

import os
import re

import korvane
import pytest
from hypothesis import HealthCheck, settings
from hypothesis import strategies as st
from hypothesis.stateful import RuleBasedStateMachine, initialize, invariant, rule

import model
from puzzle_model import goal
from support import Index

_PROFILES = {
    "ci": dict(max_examples=150, stateful_step_count=60),
    "deep": dict(max_examples=3000, stateful_step_count=120),
    "sanitize": dict(max_examples=80, stateful_step_count=50),
}
_PROFILE = os.environ.get("KORVANE_HYPOTHESIS_PROFILE", "ci")
_SETTINGS = settings(
    **_PROFILES.get(_PROFILE, _PROFILES["ci"]),
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large],
)

_PHYSICAL_BYTES = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")

# Calls made into the module by this file, reported at the end of the run.
calls = {"count": 0}


class Text(str):
    """A str subclass whose Python-level methods the module must not consult."""

    def __str__(self) -> str:
        return "R"

    def upper(self) -> str:
        return "R"


class Num(int):
    """An int subclass whose Python-level conversion the module must not consult."""

    def __index__(self) -> int:
        return 2

    def __int__(self) -> int:
        return 2


# Characters chosen for their upper-case forms and encodings: several characters (ß, ŉ, ﬀ, ᾳ,
# ﬃ), a combining accent, outside the BMP with and without an upper case, lone surrogates.
_SPECIAL = [
    "U",
    "D",
    "L",
    "R",
    "u",
    "d",
    "l",
    "r",
    "x",
    " ",
    "\x00",
    "ß",
    "ŉ",
    "ﬀ",
    "ᾳ",
    "ﬃ",
    "é",
    "e\u0301",
    "İ",
    "ǅ",
    "\U0001f600",
    "\U00010428",
    "\ud800",
    "\udfff",
]
_piece = st.sampled_from(_SPECIAL) | st.characters(codec=None)
_short_text = st.lists(_piece, max_size=25).map("".join)
_long_text = st.builds(lambda s, n: s * n, _short_text, st.integers(50, 400))
_text = _short_text | _long_text | _short_text.map(Text)

_wrong_types = st.sampled_from(
    [5, None, b"U", bytearray(b"U"), 3.0, ["U"], Num(3), True, object, ("U",)]
)
_direction = (_piece | _short_text | _piece.map(Text)) | _wrong_types
_sequence = _text | _wrong_types


def _calls(parameter: str, value: st.SearchStrategy) -> st.SearchStrategy:
    """(args, kwargs) pairs: the right shape mostly, every kind of wrong shape sometimes."""
    v, w = value, value
    return st.one_of(
        st.tuples(v).map(lambda t: (t, {})),
        st.tuples(v).map(lambda t: ((), {parameter: t[0]})),
        st.just(((), {})),
        st.tuples(v, w).map(lambda t: (t, {})),
        st.tuples(v, w).map(lambda t: ((t[0],), {parameter: t[1]})),
        st.tuples(v, w).map(lambda t: (t, {"bogus": 1})),
        st.tuples(v).map(lambda t: ((), {"dir": t[0]})),
        st.tuples(v, w).map(lambda t: ((), {parameter: t[0], "extra": t[1]})),
        st.tuples(v, w).map(lambda t: ((), {"extra": t[1], parameter: t[0]})),
        st.tuples(v).map(lambda t: ((), {"\ud800": t[0]})),
        # Keyword names that are str subclasses: matched by their text, shown by their str().
        st.tuples(v).map(lambda t: ((), {Text(parameter): t[0]})),
        st.tuples(v).map(lambda t: ((), {Text("dir"): t[0]})),
    )


_no_arg_calls = st.sampled_from(
    [((), {}), ((), {}), ((), {}), ((1,), {}), (("a", 2), {}), ((), {"x": 1}), ((1,), {"x": 1})]
)
_getters = st.sampled_from(["get_puzzle", "get_cmds_str", "get_mode", "duration"])

_good_modes = st.integers(1, 6) | st.sampled_from([True, Num(4), Index(3)])
_bad_modes = st.sampled_from(
    [
        0,
        False,
        -1,
        -(2**70),
        2**64,
        2**70,
        2**61,
        2**64 - 1,
        10**6,
        2**40,
        "3",
        3.0,
        None,
        b"3",
        Index("3"),
        Index(-2),
        Index(2**64),
        Index(ValueError("no index")),
        Index(TypeError("not today")),
    ]
)
_mode_calls = _calls("mode", _good_modes | _bad_modes)

_ELAPSED = re.compile(r"(0|[1-9][0-9]*):([0-9]|[1-5][0-9]):([0-9]|[1-5][0-9])")


def _model_outcome(function):
    try:
        value = function()
    except model.ModelInternalFault as error:
        return ("raise", "InternalFault", str(error))
    except model.ModelMemoryError:
        return ("raise", MemoryError, None)
    except BaseException as error:  # noqa: BLE001
        return ("raise", type(error), str(error))
    return ("value", type(value), value)


def _real_outcome(function):
    calls["count"] += 1
    try:
        value = function()
    except MemoryError:
        return ("raise", MemoryError, None)
    except (KeyboardInterrupt, SystemExit):
        raise
    except BaseException as error:  # noqa: BLE001 - InternalFault derives from BaseException
        if model._is_internal_fault(error):
            return ("raise", "InternalFault", str(error))
        return ("raise", type(error), str(error))
    return ("value", type(value), value)


def _check_fresh(game: korvane.PuzzleCore, mode: int) -> model.Game:
    """A new game: 1000 logged scramble letters, and the board they make from the goal."""
    cmds = game.get_cmds_str()
    assert len(cmds) == 1000 and set(cmds) <= set("UDLR")
    expected = model.Game.replayed(mode, cmds)
    assert game.get_puzzle() == expected.board
    assert game.get_mode() == mode
    return expected


class GameMachine(RuleBasedStateMachine):
    """One real game and its model, played by random calls."""

    @initialize(mode=st.integers(1, 6))
    def start(self, mode: int) -> None:
        self.game = korvane.PuzzleCore(mode)
        calls["count"] += 1
        self.model = _check_fresh(self.game, mode)

    def _compare(self, name: str, args: tuple, kwargs: dict) -> None:
        real = _real_outcome(lambda: getattr(self.game, name)(*args, **kwargs))
        expected = _model_outcome(lambda: getattr(self.model, name)(*args, **kwargs))
        if name == "duration" and expected[0] == "value":
            assert real[:2] == ("value", str) and _ELAPSED.fullmatch(real[2]), real
            return
        assert real == expected, (name, args, kwargs)

    @rule(call=_calls("direction", _direction))
    def move_tile(self, call) -> None:
        self._compare("move_tile", *call)

    @rule(call=_calls("sequence", _sequence))
    def move_sequence(self, call) -> None:
        self._compare("move_sequence", *call)

    @rule(
        noise=st.sampled_from(["x", "ß", "é", " ", "\U0001f600", "ﬀ"]),
        every=st.integers(0, 7),
        lower=st.booleans(),
        tail=_short_text,
    )
    def solve(self, noise: str, every: int, lower: bool, tail: str) -> None:
        """A text that walks the board back to the goal, with letters that move nothing mixed
        in and a tail after it: move_sequence must stop at the solve and leave the tail."""
        letters = self.model.solution()
        if lower:
            letters = letters.lower()
        if every:
            letters = "".join(
                ch + (noise if i % every == every - 1 else "") for i, ch in enumerate(letters)
            )
        self._compare("move_sequence", (letters + tail,), {})

    @rule(name=_getters, call=_no_arg_calls)
    def read(self, name: str, call) -> None:
        self._compare(name, *call)

    @rule(call=_mode_calls)
    def construct(self, call) -> None:
        args, kwargs = call
        expected = _model_outcome(lambda: model.check_new_mode(args, kwargs, _PHYSICAL_BYTES))
        real = _real_outcome(lambda: korvane.PuzzleCore(*args, **kwargs))
        if expected[0] == "value":
            assert real[:2] == ("value", korvane.PuzzleCore), (call, real)
            self.game, self.model = real[2], _check_fresh(real[2], expected[2])
        else:
            assert real == expected, call

    @invariant()
    def agree(self) -> None:
        if not hasattr(self, "game"):
            return
        calls["count"] += 2
        assert self.game.get_puzzle() == self.model.board
        assert self.game.get_cmds_str() == self.model.cmds


TestGameMachine = GameMachine.TestCase
TestGameMachine.settings = _SETTINGS


@pytest.fixture(scope="module", autouse=True)
def _report_call_count(pytestconfig):
    yield
    reporter = pytestconfig.pluginmanager.get_plugin("terminalreporter")
    line = f"differential: {calls['count']} calls into korvane (profile {_PROFILE})"
    if reporter is not None:
        reporter.write_line(line)
    record = os.environ.get("KORVANE_DIFFERENTIAL_RECORD")
    if record:
        with open(record, "a", encoding="utf-8") as out:
            out.write(line + "\n")


def test_every_character_is_upper_cased_as_python_does() -> None:
    """move_sequence upper-cases every code point exactly as str.upper() of Python 3.12."""
    # Characters whose upper case holds a direction letter would move tiles; leave them out so
    # the whole text is applied to a board that stays unsolved.
    text = "".join(
        ch
        for ch in map(chr, range(0x110000))
        if not 0xD800 <= ord(ch) <= 0xDFFF and not set(ch.upper()) & set("UDLR")
    )
    game = korvane.PuzzleCore(2)
    while game.get_puzzle() == goal(2):
        game = korvane.PuzzleCore(2)
    board = game.get_puzzle()
    assert game.move_sequence(text) is False
    assert game.get_cmds_str() == text.upper()
    assert game.get_puzzle() == board
