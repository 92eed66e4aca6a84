"""A short run over every korvane call path, for tools/ci/valgrind.sh.

Plays games of several sides and runs every row of tests/python/call_paths.py, right and
wrong calls alike, on each of them: binding errors, conversion errors, internal faults from
the engine, a fault resumed from __index__, MemoryError for a board too large, dropped games.
Then the rows of the companion packages that are installed (korvane_solver's functions,
korvane_gym's environments), a few rounds each, and the objects they made are dropped.
"""

from __future__ import annotations

import gc
import os
import sys
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "python"))

import korvane  # noqa: E402

from call_paths import CALL_PATHS, companion_paths  # noqa: E402
from support import Index  # noqa: E402

ROUNDS = 20
# The companions' rows search, step and pickle: fewer rounds keep the run short under valgrind.
COMPANION_ROUNDS = 2


def main() -> None:
    # Fault reports and the resumption traceback are expected; keep the log readable.
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 2)
    sys.stderr = open(os.devnull, "w")  # open until the process ends

    games = [korvane.PuzzleCore(side) for side in (1, 2, 3, 4, 6, 9)]
    games.append(korvane.PuzzleCore(mode=Index(5)))
    for round_ in range(ROUNDS):
        for game in games:
            game.move_tile("URDL"[round_ % 4])
            for path in CALL_PATHS:
                if path.on_game:
                    path.bind(game)()
        for path in CALL_PATHS:
            if not path.on_game:
                path.bind(games[0])()
        games[round_ % len(games)] = korvane.PuzzleCore(3 + round_ % 3)
    del games

    companions = companion_paths()
    for _ in range(COMPANION_ROUNDS):
        for row in companions:
            row.run()
    print(f"valgrind workload: {len(CALL_PATHS)} call paths, {len(companions)} companion rows")
    del companions  # the environments the rows hold go with them
    gc.collect()


if __name__ == "__main__":
    try:
        main()
    except BaseException:
        # Standard error is closed: a row that went wrong is told on standard output.
        traceback.print_exc(file=sys.stdout)
        raise
