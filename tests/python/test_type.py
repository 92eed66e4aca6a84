"""The PuzzleCore type: its attributes, method table, constructor and instance lifetime."""

from __future__ import annotations

import copy
import gc
import pickle
import sys
import weakref

import pytest
from korvane import PuzzleCore

METHODS = ["move_sequence", "get_puzzle", "move_tile", "duration", "get_cmds_str", "get_mode"]
SIGNATURES = {
    "move_sequence": "($self, sequence)",
    "get_puzzle": "($self)",
    "move_tile": "($self, direction)",
    "duration": "($self)",
    "get_cmds_str": "($self)",
    "get_mode": "($self)",
}


def test_type_attributes() -> None:
    assert PuzzleCore.__name__ == "PuzzleCore"
    assert PuzzleCore.__qualname__ == "PuzzleCore"
    assert PuzzleCore.__module__ == "builtins"
    assert PuzzleCore.__text_signature__ == "(mode)"
    assert PuzzleCore.__doc__ == ""
    assert PuzzleCore.__bases__ == (object,)
    assert repr(PuzzleCore) == "<class 'builtins.PuzzleCore'>"
    assert repr(PuzzleCore(2)).startswith("<builtins.PuzzleCore object at 0x")


def test_method_table() -> None:
    assert [name for name in vars(PuzzleCore) if not name.startswith("__")] == METHODS
    for name, signature in SIGNATURES.items():
        method = getattr(PuzzleCore, name)
        assert method.__text_signature__ == signature, name
        assert method.__doc__ is None, name


def test_not_subclassable() -> None:
    with pytest.raises(TypeError):
        type("Sub", (PuzzleCore,), {})


def test_instances_have_no_dict_and_no_weakrefs() -> None:
    game = PuzzleCore(2)
    with pytest.raises(AttributeError):
        game.extra = 1
    with pytest.raises(AttributeError):
        game.get_mode = None
    with pytest.raises(TypeError):
        weakref.ref(game)
    assert not gc.is_tracked(game)


@pytest.mark.parametrize(
    "make",
    [
        lambda g: object.__new__(PuzzleCore),
        lambda g: PuzzleCore.__new__(int, 3),
        lambda g: copy.copy(g),
        lambda g: copy.deepcopy(g),
        lambda g: pickle.dumps(g),
        lambda g: pickle.dumps(g, 0),
    ],
    ids=["object-new", "new-other-type", "copy", "deepcopy", "pickle", "pickle-0"],
)
def test_no_instance_without_a_game(make) -> None:
    # Every instance holds a game built by the constructor; nothing else can make one.
    with pytest.raises(TypeError):
        make(PuzzleCore(2))


def test_type_attributes_can_be_set() -> None:
    PuzzleCore.scratch = 1
    try:
        assert PuzzleCore(2).scratch == 1
    finally:
        del PuzzleCore.scratch
    assert not hasattr(PuzzleCore, "scratch")


@pytest.mark.parametrize(
    "make",
    [lambda: PuzzleCore(3), lambda: PuzzleCore(mode=3), lambda: PuzzleCore.__new__(PuzzleCore, 3)],
)
def test_construction_forms(make) -> None:
    game = make()
    assert type(game) is PuzzleCore
    assert game.get_mode() == 3
    # The inherited __init__ accepts the constructor's arguments and does nothing.
    game.__init__(7, extra=1)
    assert game.get_mode() == 3


def test_mode_one_is_a_single_blank() -> None:
    game = PuzzleCore(1)
    assert game.get_puzzle() == [[0]]
    assert len(game.get_cmds_str()) == 1000


def test_fresh_game_is_a_permutation_of_the_tiles() -> None:
    board = PuzzleCore(4).get_puzzle()
    assert len(board) == 4 and all(len(row) == 4 for row in board)
    assert sorted(n for row in board for n in row) == list(range(16))


def test_creating_and_dropping_games_keeps_the_type_refcount() -> None:
    before = sys.getrefcount(PuzzleCore)
    games = [PuzzleCore(3) for _ in range(200)]
    assert sys.getrefcount(PuzzleCore) == before + 200
    del games
    assert sys.getrefcount(PuzzleCore) == before
