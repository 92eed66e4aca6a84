"""A small pure-Python model of korvane's PuzzleCore, for differential tests.

The model plays the game rules (moves, refusals, the command log, move_sequence with its
upper-casing and its stop on solve) and reproduces, for every method and every argument, the
result or the exception the module gives: argument binding messages, conversion failures,
the length check of a direction, the interpreter's own encoding and integer-range errors, and
the internal faults of the constructor.

A model game starts from a real game's state (its side, board and log), since the module
scrambles new games at random. Errors never change the model, as they never change a game.
"""

from __future__ import annotations

import operator

from puzzle_model import INVERSE, goal, move_blank

# The word the module's conversion failure names as the target for text arguments.
STRING_TARGET = "str"

# A slot left empty by the binder.
_EMPTY = object()


_U64_LIMIT = 1 << 64
_CAPACITY_LIMIT = 1 << 61


class ModelInternalFault(BaseException):
    """Stands for korvane_runtime.InternalFault, which Python code cannot import."""


class ModelMemoryError(MemoryError):
    """A board too large for the machine: the module raises MemoryError (any text)."""


def lossy_text(text: str) -> str:
    """The module's lossy UTF-8 form of a str: each lone surrogate shows as three U+FFFD."""
    return text.encode("utf-8", "surrogatepass").decode("utf-8", "replace")


def _name_list(names: list[str]) -> str:
    quoted = [f"'{n}'" for n in names]
    if len(quoted) == 1:
        return quoted[0]
    if len(quoted) == 2:
        return f"{quoted[0]} and {quoted[1]}"
    return ", ".join(quoted[:-1]) + ", and " + quoted[-1]


def bind(function: str, parameter: str, args: tuple, kwargs: dict):
    """Binds a call to the single positional-or-keyword `parameter` of PuzzleCore.<function>.

    Returns the bound object or raises the module's TypeError, in the module's order of checks.
    """
    full = f"PuzzleCore.{function}()"
    slot = args[0] if args else _EMPTY
    if len(args) > 1:
        verb = "was" if len(args) == 1 else "were"
        raise TypeError(f"{full} takes 1 positional arguments but {len(args)} {verb} given")
    for name in kwargs:
        try:
            name.encode("utf-8")
        except UnicodeEncodeError:
            raise TypeError(
                f"{full} got an unexpected keyword argument '{lossy_text(str(name))}'"
            ) from None
        if name == parameter:
            if slot is not _EMPTY:
                raise TypeError(f"{full} got multiple values for argument '{parameter}'")
            slot = kwargs[name]
        else:
            raise TypeError(f"{full} got an unexpected keyword argument '{lossy_text(str(name))}'")
    if slot is _EMPTY:
        raise TypeError(f"{full} missing 1 required positional argument: {_name_list([parameter])}")
    return slot


def no_arguments(function: str, args: tuple, kwargs: dict) -> None:
    """The interpreter's own refusal of arguments to a method that takes none."""
    if kwargs:
        raise TypeError(f"PuzzleCore.{function}() takes no keyword arguments")
    if args:
        raise TypeError(f"PuzzleCore.{function}() takes no arguments ({len(args)} given)")


def _conversion_failure(parameter: str, obj: object, target: str) -> TypeError:
    return TypeError(
        f"argument '{parameter}': '{type(obj).__qualname__}' object cannot be converted to "
        f"'{target}'"
    )


def to_text(parameter: str, obj: object) -> str:
    """The text of a str argument, as a plain str; raises the module's conversion errors."""
    if not isinstance(obj, str):
        raise _conversion_failure(parameter, obj, STRING_TARGET)
    text = str.__str__(obj)
    text.encode("utf-8")  # a lone surrogate raises the interpreter's UnicodeEncodeError
    return text


def _is_internal_fault(error: BaseException) -> bool:
    kind = type(error)
    return kind.__name__ == "InternalFault" and kind.__module__ == "korvane_runtime"


def to_mode(obj: object) -> int:
    """`mode` as an unsigned 64-bit value, with the interpreter's and the module's errors."""
    if isinstance(obj, int):
        value = int.__int__(obj)
    else:
        try:
            value = int.__int__(operator.index(obj))
        except BaseException as error:
            if _is_internal_fault(error):
                # A fault raised by __index__ comes back as a new fault with the same text.
                raise ModelInternalFault(str(error)) from None
            if type(error) is TypeError:
                raise TypeError(f"argument 'mode': {lossy_text(str(error))}") from None
            raise
    if value < 0:
        raise OverflowError("can't convert negative int to unsigned")
    if value >= _U64_LIMIT:
        raise OverflowError("int too big to convert")
    return value


def check_new_mode(obj_args: tuple, kwargs: dict, physical_bytes: int) -> int:
    """Validates a constructor call as the module does and returns the side of the new game.

    Raises what the module raises for a call that creates no game. `physical_bytes` is the
    machine's memory: a board whose two grids alone need more raises MemoryError.
    """
    mode = to_mode(bind("__new__", "mode", obj_args, kwargs))
    if mode >= _CAPACITY_LIMIT:
        raise ModelInternalFault("capacity overflow")
    if mode == 0:
        raise ModelInternalFault(
            "index out of bounds: the len is 0 but the index is 18446744073709551615"
        )
    if 2 * mode * mode * 4 > physical_bytes:
        raise ModelMemoryError()
    return mode


class Game:
    """The model of one game, started from a real game's state."""

    def __init__(self, mode: int, board: list[list[int]], cmds: str) -> None:
        self.mode = mode
        self.board = [list(row) for row in board]
        self.goal = goal(mode)
        self.cmds = cmds
        # The moves that lead from the goal to the board, when known (see replayed).
        self.path: list[str] | None = None

    @classmethod
    def replayed(cls, mode: int, cmds: str) -> "Game":
        """The game a fresh module game must be: the goal moved by its logged scramble."""
        game = cls(mode, goal(mode), "")
        game.path = []
        for ch in cmds:
            game._move(ch)
        return game

    def solution(self) -> str:
        """Letters that lead the board back to the goal: the known path, undone."""
        assert self.path is not None, "the path from the goal is not known"
        return "".join(INVERSE[ch] for ch in reversed(self.path))

    def _move(self, ch: str) -> str | None:
        self.cmds += ch
        if not move_blank(self.board, ch):
            return None  # a refused move is logged all the same
        if self.path is not None:
            if self.path and self.path[-1] == INVERSE[ch]:
                self.path.pop()  # a move straight back cancels the one before it
            else:
                self.path.append(ch)
        return ch

    def is_solved(self) -> bool:
        return self.board == self.goal

    # The six methods, called with any arguments.

    def move_tile(self, *args, **kwargs) -> str | None:
        text = to_text("direction", bind("move_tile", "direction", args, kwargs))
        if len(text) != 1:
            raise ValueError("expected a string of length 1")
        return self._move(text)

    def move_sequence(self, *args, **kwargs) -> bool:
        text = to_text("sequence", bind("move_sequence", "sequence", args, kwargs))
        self.cmds = ""
        for ch in text.upper():
            self._move(ch)
            if self.is_solved():
                return True
        return False

    def get_puzzle(self, *args, **kwargs) -> list[list[int]]:
        no_arguments("get_puzzle", args, kwargs)
        return [list(row) for row in self.board]

    def get_cmds_str(self, *args, **kwargs) -> str:
        no_arguments("get_cmds_str", args, kwargs)
        return self.cmds

    def get_mode(self, *args, **kwargs) -> int:
        no_arguments("get_mode", args, kwargs)
        return self.mode

    def duration(self, *args, **kwargs) -> None:
        """Checks the arguments only: the elapsed time is the clock's, not the model's."""
        no_arguments("duration", args, kwargs)
        return None
