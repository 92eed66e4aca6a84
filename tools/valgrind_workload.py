"""A short run over every korvane call path, for tools/valgrind_check.sh.

Plays games of several sides, calls every method with right and wrong arguments, and goes
through each failure road: binding errors, conversion errors, internal faults from the
engine, a fault resumed from __index__, MemoryError for a board too large, dropped games.
"""

import os
import sys

import korvane


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        if isinstance(self.value, type):
            raise self.value("raised by __index__")
        return self.value


class Text(str):
    pass


def expect(exception, function, *args, **kwargs):
    try:
        function(*args, **kwargs)
    except exception:
        return
    raise SystemExit(f"{function!r}{args}{kwargs} did not raise {exception}")


def main() -> None:
    # Fault reports and the resumption traceback are expected; keep the log readable.
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 2)
    sys.stderr = open(os.devnull, "w")

    fault = None
    try:
        korvane.PuzzleCore(0)
    except BaseException as error:  # noqa: B036 - InternalFault derives from BaseException
        fault = type(error)

    games = [korvane.PuzzleCore(side) for side in (1, 2, 3, 4, 6, 9)]
    games.append(korvane.PuzzleCore(mode=Index(5)))
    for round_ in range(20):
        for game in games:
            game.move_tile("URDL"[round_ % 4])
            game.move_tile(Text("x"))
            game.move_tile("\U0001F600")
            game.move_sequence("ulDR" * 10 + "ß ŉ ﬀ ᾳ é")
            game.move_sequence(Text("du"))
            game.get_puzzle()
            game.get_cmds_str()
            game.get_mode()
            game.duration()
            expect(TypeError, game.move_tile)
            expect(TypeError, game.move_tile, "U", "D")
            expect(TypeError, game.move_tile, "U", direction="D")
            expect(TypeError, game.move_tile, dir="U")
            expect(TypeError, game.move_tile, **{"\ud800": "U"})
            expect(TypeError, game.move_tile, 5)
            expect(ValueError, game.move_tile, "UD")
            expect(UnicodeEncodeError, game.move_tile, "\ud800")
            expect(TypeError, game.move_sequence, b"U")
            expect(UnicodeEncodeError, game.move_sequence, "U\udfff")
            expect(TypeError, game.get_puzzle, 1)
            expect(TypeError, korvane.PuzzleCore.move_tile, 5, "U")
        for args, kwargs, exception in [
            ((), {}, TypeError), ((3, 4), {}, TypeError), ((3,), {"mode": 3}, TypeError),
            ((), {"size": 3}, TypeError), ((-1,), {}, OverflowError),
            ((2**64,), {}, OverflowError), (("3",), {}, TypeError), ((3.0,), {}, TypeError),
            ((Index(ValueError),), {}, ValueError), ((Index(TypeError),), {}, TypeError),
            ((Index("x"),), {}, TypeError), ((0,), {}, fault), ((2**61,), {}, fault),
            ((Index(fault),), {}, fault), ((10**6,), {}, MemoryError),
        ]:
            expect(exception, korvane.PuzzleCore, *args, **kwargs)
        games[round_ % len(games)] = korvane.PuzzleCore(3 + round_ % 3)
    del games


if __name__ == "__main__":
    main()
