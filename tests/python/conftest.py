"""Shared fixtures for the tests of the installed korvane module."""

from __future__ import annotations

import os
import subprocess
import sys
from collections.abc import Callable
from pathlib import Path

import korvane
import pytest

from puzzle_model import INVERSE, goal, move_blank

# The tests exercise the installed extension, never a build inside the source tree.
if "site-packages" not in Path(korvane.__file__).parts:
    raise pytest.UsageError(f"korvane must be the installed module, found {korvane.__file__}")


def pytest_report_header() -> str:
    return f"korvane: {korvane.__file__}"


def replay_moves(mode: int, cmds: str) -> tuple[list[list[int]], str]:
    """Plays `cmds` on the solved layout; gives the board and the letters that moved a tile."""
    board = goal(mode)
    moved = [ch for ch in cmds if move_blank(board, ch)]
    return board, "".join(moved)


@pytest.fixture
def replay() -> Callable[[int, str], list[list[int]]]:
    """The board that `cmds` gives when played on the solved layout of side `mode`."""
    return lambda mode, cmds: replay_moves(mode, cmds)[0]


@pytest.fixture
def solved() -> Callable[[int], korvane.PuzzleCore]:
    """Makes a fresh game of side `mode` and walks its board back to the solved layout."""

    def make(mode: int) -> korvane.PuzzleCore:
        game = korvane.PuzzleCore(mode)
        _, moved = replay_moves(mode, game.get_cmds_str())
        game.move_sequence("".join(INVERSE[ch] for ch in reversed(moved)))
        assert game.get_puzzle() == goal(mode)
        return game

    return make


@pytest.fixture
def run_python() -> Callable[..., subprocess.CompletedProcess[str]]:
    """Runs `code` in a fresh interpreter (optionally behind a `prefix` command such as
    faketime) and returns the finished process with its stdout and stderr."""

    def run(
        code: str,
        *,
        prefix: tuple[str, ...] = (),
        env: dict[str, str] | None = None,
        check: bool = True,
    ) -> subprocess.CompletedProcess[str]:
        child_env = {k: v for k, v in os.environ.items() if k != "KORVANE_BACKTRACE"}
        child_env.update(env or {})
        done = subprocess.run(
            [*prefix, sys.executable, "-c", code],
            capture_output=True,
            text=True,
            env=child_env,
            timeout=120,
        )
        if check:
            assert done.returncode == 0, done.stderr
        return done

    return run
