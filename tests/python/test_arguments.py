"""Argument binding and conversion: every refused call with its exact exception and text."""

from __future__ import annotations

from collections.abc import Callable
from typing import NamedTuple

import pytest
from korvane import PuzzleCore

from support import ZERO_FAULT, Index, IntSub, StrSub, internal_fault_class


class Outer:
    class Inner:
        pass


INTERNAL_FAULT = internal_fault_class()
HUGE = "U" * 10**6


class BadCall(NamedTuple):
    call: Callable[[PuzzleCore], object]
    exception: type[BaseException]
    message: str


NEW = "PuzzleCore.__new__()"
TILE = "PuzzleCore.move_tile()"
SEQ = "PuzzleCore.move_sequence()"
NOT_INT = "argument 'mode': '{}' object cannot be interpreted as an integer"
NOT_STR = "argument '{}': '{}' object cannot be converted to 'str'"
LENGTH = "expected a string of length 1"
SURROGATE = "'utf-8' codec can't encode character '\\ud800' in position {}: surrogates not allowed"

# Each call gets a fresh game of side 3 and must leave it unchanged. Extend freely.
BAD_CALLS: dict[str, BadCall] = {
    # Constructor binding.
    "new-no-argument": BadCall(
        lambda g: PuzzleCore(), TypeError, f"{NEW} missing 1 required positional argument: 'mode'"
    ),
    "new-two-positional": BadCall(
        lambda g: PuzzleCore(3, 4),
        TypeError,
        f"{NEW} takes 1 positional arguments but 2 were given",
    ),
    "new-three-positional": BadCall(
        lambda g: PuzzleCore(3, 4, 5),
        TypeError,
        f"{NEW} takes 1 positional arguments but 3 were given",
    ),
    "new-twice": BadCall(
        lambda g: PuzzleCore(3, mode=3), TypeError, f"{NEW} got multiple values for argument 'mode'"
    ),
    "new-unknown-keyword": BadCall(
        lambda g: PuzzleCore(size=3), TypeError, f"{NEW} got an unexpected keyword argument 'size'"
    ),
    "new-unknown-after-mode": BadCall(
        lambda g: PuzzleCore(mode=3, size=3),
        TypeError,
        f"{NEW} got an unexpected keyword argument 'size'",
    ),
    "new-first-keyword-decides": BadCall(
        lambda g: PuzzleCore(3, size=3, mode=3),
        TypeError,
        f"{NEW} got an unexpected keyword argument 'size'",
    ),
    "new-count-before-keyword": BadCall(
        lambda g: PuzzleCore(3, 4, size=3),
        TypeError,
        f"{NEW} takes 1 positional arguments but 2 were given",
    ),
    "new-keyword-through-new": BadCall(
        lambda g: PuzzleCore.__new__(PuzzleCore, modes=3),
        TypeError,
        f"{NEW} got an unexpected keyword argument 'modes'",
    ),
    # Constructor conversion.
    "mode-str": BadCall(lambda g: PuzzleCore("3"), TypeError, NOT_INT.format("str")),
    "mode-float": BadCall(lambda g: PuzzleCore(3.0), TypeError, NOT_INT.format("float")),
    "mode-none": BadCall(lambda g: PuzzleCore(None), TypeError, NOT_INT.format("NoneType")),
    "mode-nested-class": BadCall(
        lambda g: PuzzleCore(Outer.Inner()), TypeError, NOT_INT.format("Inner")
    ),
    "mode-negative": BadCall(
        lambda g: PuzzleCore(-1), OverflowError, "can't convert negative int to unsigned"
    ),
    "mode-2**64": BadCall(lambda g: PuzzleCore(2**64), OverflowError, "int too big to convert"),
    "mode-2**70": BadCall(lambda g: PuzzleCore(2**70), OverflowError, "int too big to convert"),
    "mode-index-negative": BadCall(
        lambda g: PuzzleCore(Index(-5)), OverflowError, "can't convert negative int to unsigned"
    ),
    "mode-index-not-int": BadCall(
        lambda g: PuzzleCore(Index("3")),
        TypeError,
        "argument 'mode': __index__ returned non-int (type str)",
    ),
    "mode-index-type-error": BadCall(
        lambda g: PuzzleCore(Index(TypeError("no"))), TypeError, "argument 'mode': no"
    ),
    "mode-index-value-error": BadCall(
        lambda g: PuzzleCore(Index(ValueError("no"))), ValueError, "no"
    ),
    "mode-index-type-error-subclass": BadCall(
        lambda g: PuzzleCore(Index(UnicodeError("no"))), UnicodeError, "no"
    ),
    # move_tile binding.
    "tile-no-argument": BadCall(
        lambda g: g.move_tile(),
        TypeError,
        f"{TILE} missing 1 required positional argument: 'direction'",
    ),
    "tile-two-positional": BadCall(
        lambda g: g.move_tile("U", "D"),
        TypeError,
        f"{TILE} takes 1 positional arguments but 2 were given",
    ),
    "tile-twice": BadCall(
        lambda g: g.move_tile("U", direction="D"),
        TypeError,
        f"{TILE} got multiple values for argument 'direction'",
    ),
    "tile-unknown-keyword": BadCall(
        lambda g: g.move_tile(dir="U"),
        TypeError,
        f"{TILE} got an unexpected keyword argument 'dir'",
    ),
    "tile-count-before-keyword": BadCall(
        lambda g: g.move_tile("U", "D", dir="U"),
        TypeError,
        f"{TILE} takes 1 positional arguments but 2 were given",
    ),
    "tile-surrogate-keyword": BadCall(
        lambda g: g.move_tile(**{"\ud800": "U"}),
        TypeError,
        f"{TILE} got an unexpected keyword argument '\ufffd\ufffd\ufffd'",
    ),
    # move_tile conversion.
    "tile-int": BadCall(lambda g: g.move_tile(5), TypeError, NOT_STR.format("direction", "int")),
    "tile-bytes": BadCall(
        lambda g: g.move_tile(b"U"), TypeError, NOT_STR.format("direction", "bytes")
    ),
    "tile-none-by-keyword": BadCall(
        lambda g: g.move_tile(direction=None), TypeError, NOT_STR.format("direction", "NoneType")
    ),
    "tile-nested-class": BadCall(
        lambda g: g.move_tile(Outer.Inner()), TypeError, NOT_STR.format("direction", "Outer.Inner")
    ),
    "tile-two-letters": BadCall(lambda g: g.move_tile("UD"), ValueError, LENGTH),
    "tile-empty": BadCall(lambda g: g.move_tile(""), ValueError, LENGTH),
    "tile-combining-accent": BadCall(lambda g: g.move_tile("e\u0301"), ValueError, LENGTH),
    "tile-str-subclass-long": BadCall(lambda g: g.move_tile(StrSub("UU")), ValueError, LENGTH),
    "tile-surrogate": BadCall(
        lambda g: g.move_tile("\ud800"), UnicodeEncodeError, SURROGATE.format(0)
    ),
    "tile-surrogates-before-length": BadCall(
        lambda g: g.move_tile("\ud800\udc00"),
        UnicodeEncodeError,
        "'utf-8' codec can't encode characters in position 0-1: surrogates not allowed",
    ),
    # move_sequence binding and conversion.
    "seq-no-argument": BadCall(
        lambda g: g.move_sequence(),
        TypeError,
        f"{SEQ} missing 1 required positional argument: 'sequence'",
    ),
    "seq-two-positional": BadCall(
        lambda g: g.move_sequence("U", "D"),
        TypeError,
        f"{SEQ} takes 1 positional arguments but 2 were given",
    ),
    "seq-unknown-keyword": BadCall(
        lambda g: g.move_sequence(text="U"),
        TypeError,
        f"{SEQ} got an unexpected keyword argument 'text'",
    ),
    "seq-bytes": BadCall(
        lambda g: g.move_sequence(b"U"), TypeError, NOT_STR.format("sequence", "bytes")
    ),
    "seq-list": BadCall(
        lambda g: g.move_sequence(["U"]), TypeError, NOT_STR.format("sequence", "list")
    ),
    "seq-surrogate": BadCall(
        lambda g: g.move_sequence("ul\ud800"), UnicodeEncodeError, SURROGATE.format(2)
    ),
    # Methods without parameters: the interpreter refuses arguments itself.
    "mode-with-argument": BadCall(
        lambda g: g.get_mode(1), TypeError, "PuzzleCore.get_mode() takes no arguments (1 given)"
    ),
    "puzzle-with-argument": BadCall(
        lambda g: g.get_puzzle(None),
        TypeError,
        "PuzzleCore.get_puzzle() takes no arguments (1 given)",
    ),
    "duration-two-arguments": BadCall(
        lambda g: g.duration(1, 2), TypeError, "PuzzleCore.duration() takes no arguments (2 given)"
    ),
    "cmds-with-keyword": BadCall(
        lambda g: g.get_cmds_str(x=1),
        TypeError,
        "PuzzleCore.get_cmds_str() takes no keyword arguments",
    ),
    "mode-keyword-before-count": BadCall(
        lambda g: g.get_mode(1, x=1), TypeError, "PuzzleCore.get_mode() takes no keyword arguments"
    ),
    # A receiver that is no PuzzleCore: the method descriptor refuses it first.
    "tile-wrong-receiver": BadCall(
        lambda g: PuzzleCore.move_tile(5, "U"),
        TypeError,
        "descriptor 'move_tile' for 'builtins.PuzzleCore' objects doesn't apply to a 'int' object",
    ),
    "puzzle-wrong-receiver": BadCall(
        lambda g: PuzzleCore.get_puzzle("g"),
        TypeError,
        "descriptor 'get_puzzle' for 'builtins.PuzzleCore' objects doesn't apply to a 'str' object",
    ),
    # Constructor: internal faults of the engine and boards too large for the machine.
    "new-mode-zero": BadCall(lambda g: PuzzleCore(0), INTERNAL_FAULT, ZERO_FAULT),
    "new-mode-false": BadCall(lambda g: PuzzleCore(mode=False), INTERNAL_FAULT, ZERO_FAULT),
    "new-mode-2**61": BadCall(lambda g: PuzzleCore(2**61), INTERNAL_FAULT, "capacity overflow"),
    "new-mode-2**64-1": BadCall(
        lambda g: PuzzleCore(2**64 - 1), INTERNAL_FAULT, "capacity overflow"
    ),
    "new-mode-10**6": BadCall(lambda g: PuzzleCore(10**6), MemoryError, ""),
    "new-mode-2**40": BadCall(lambda g: PuzzleCore(IntSub(2**40)), MemoryError, ""),
    "mode-index-internal-fault": BadCall(
        lambda g: PuzzleCore(Index(INTERNAL_FAULT("raised by __index__"))),
        INTERNAL_FAULT,
        "raised by __index__",
    ),
    "mode-bytes": BadCall(lambda g: PuzzleCore(b"3"), TypeError, NOT_INT.format("bytes")),
    "new-surrogate-keyword": BadCall(
        lambda g: PuzzleCore(**{"\ud800": 3}),
        TypeError,
        f"{NEW} got an unexpected keyword argument '\ufffd\ufffd\ufffd'",
    ),
    # move_tile: refused before anything moves, whatever comes after a good argument.
    "tile-unknown-after-direction": BadCall(
        lambda g: g.move_tile(direction="U", extra=1),
        TypeError,
        f"{TILE} got an unexpected keyword argument 'extra'",
    ),
    "tile-three-positional": BadCall(
        lambda g: g.move_tile("U", "D", "L"),
        TypeError,
        f"{TILE} takes 1 positional arguments but 3 were given",
    ),
    "tile-none": BadCall(
        lambda g: g.move_tile(None), TypeError, NOT_STR.format("direction", "NoneType")
    ),
    "tile-float": BadCall(
        lambda g: g.move_tile(3.0), TypeError, NOT_STR.format("direction", "float")
    ),
    "tile-bytearray": BadCall(
        lambda g: g.move_tile(bytearray(b"U")), TypeError, NOT_STR.format("direction", "bytearray")
    ),
    "tile-huge-text": BadCall(lambda g: g.move_tile(HUGE), ValueError, LENGTH),
    "tile-huge-surrogate": BadCall(
        lambda g: g.move_tile(HUGE + "\ud800"), UnicodeEncodeError, SURROGATE.format(10**6)
    ),
    # move_sequence: a refused text leaves the log as it was (it is not emptied first).
    "seq-twice": BadCall(
        lambda g: g.move_sequence("U", sequence="D"),
        TypeError,
        f"{SEQ} got multiple values for argument 'sequence'",
    ),
    "seq-unknown-after-sequence": BadCall(
        lambda g: g.move_sequence(sequence="U", extra=1),
        TypeError,
        f"{SEQ} got an unexpected keyword argument 'extra'",
    ),
    "seq-count-before-keyword": BadCall(
        lambda g: g.move_sequence("U", "D", text="L"),
        TypeError,
        f"{SEQ} takes 1 positional arguments but 2 were given",
    ),
    "seq-surrogate-keyword": BadCall(
        lambda g: g.move_sequence(**{"\udcff": "U"}),
        TypeError,
        f"{SEQ} got an unexpected keyword argument '\ufffd\ufffd\ufffd'",
    ),
    "seq-none": BadCall(
        lambda g: g.move_sequence(None), TypeError, NOT_STR.format("sequence", "NoneType")
    ),
    "seq-int": BadCall(
        lambda g: g.move_sequence(sequence=1), TypeError, NOT_STR.format("sequence", "int")
    ),
    "seq-huge-surrogate": BadCall(
        lambda g: g.move_sequence(HUGE + "\ud800"), UnicodeEncodeError, SURROGATE.format(10**6)
    ),
}


@pytest.mark.parametrize("case", BAD_CALLS.values(), ids=BAD_CALLS.keys())
def test_bad_call(case: BadCall) -> None:
    game = PuzzleCore(3)
    board, cmds = game.get_puzzle(), game.get_cmds_str()
    with pytest.raises(BaseException) as caught:
        case.call(game)
    assert type(caught.value) is case.exception
    assert str(caught.value) == case.message
    assert game.get_puzzle() == board
    assert game.get_cmds_str() == cmds
    # The borrow has ended: the game takes the next call.
    game.move_tile("x")
    assert game.get_cmds_str() == cmds + "x"


def test_relabelled_error_has_no_cause() -> None:
    with pytest.raises(TypeError) as caught:
        PuzzleCore("3")
    assert caught.value.__cause__ is None
    assert caught.value.args == (NOT_INT.format("str"),)


@pytest.mark.parametrize(
    ("mode", "expected"),
    [(True, 1), (IntSub(3), 3), (Index(2), 2)],
    ids=["bool", "int-subclass", "index"],
)
def test_accepted_modes(mode, expected) -> None:
    assert PuzzleCore(mode).get_mode() == expected


@pytest.mark.parametrize(
    "call",
    [
        lambda g: g.move_tile(direction="U"),
        lambda g: g.move_tile(StrSub("U")),
        lambda g: g.move_sequence(sequence="u"),
        lambda g: g.move_sequence(StrSub("u")),
    ],
    ids=["tile-keyword", "tile-str-subclass", "seq-keyword", "seq-str-subclass"],
)
def test_accepted_texts(solved, call) -> None:
    game = solved(2)
    call(game)
    assert game.get_puzzle() == [[1, 0], [3, 2]]


@pytest.mark.parametrize("letter", ["é", "😀", StrSub("😀")])
def test_non_ascii_directions_are_logged(letter) -> None:
    game = PuzzleCore(2)
    game.move_sequence("")
    assert game.move_tile(letter) is None
    assert game.get_cmds_str() == letter
