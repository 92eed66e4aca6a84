"""Checked by mypy --strict and pyright against the installed package, never run.

Each assert_type fails the type check if the installed stubs give another type; each line
marked "type: ignore" must stay an error (mypy's warn_unused_ignores reports it otherwise).
"""

from typing import SupportsIndex, assert_type

import korvane
from korvane import PuzzleCore

assert_type(korvane.__all__, list[str])

game = PuzzleCore(4)
assert_type(game, PuzzleCore)
assert_type(PuzzleCore(mode=True), PuzzleCore)


class Side:
    def __index__(self) -> int:
        return 5


side: SupportsIndex = Side()
assert_type(PuzzleCore(side), PuzzleCore)

assert_type(game.move_sequence("udlr"), bool)
assert_type(game.move_sequence(sequence="UD"), bool)
assert_type(game.get_puzzle(), list[list[int]])
assert_type(game.move_tile("U"), str | None)
assert_type(game.move_tile(direction="L"), str | None)
assert_type(game.duration(), str)
assert_type(game.get_cmds_str(), str)
assert_type(game.get_mode(), int)

PuzzleCore("4")  # type: ignore[arg-type]
PuzzleCore(4.0)  # type: ignore[arg-type]
game.move_tile(5)  # type: ignore[arg-type]
game.move_sequence(b"U")  # type: ignore[arg-type]
game.get_mode(1)  # type: ignore[call-arg]
game.score  # type: ignore[attr-defined]


class Derived(PuzzleCore):  # type: ignore[misc]
    pass
