"""What the korvane_solver tests share beside the puzzle's rules (in puzzle_model): a hard
board, whether this build searches boards of every shape, the count of this process's threads,
and children that cannot hang the run."""

from __future__ import annotations

import contextlib
import os
import signal
import subprocess
import time
from collections.abc import Mapping, Sequence
from pathlib import Path

import korvane_solver as ks
import pytest
from puzzle_model import Grid

# An 80-move board (among the longest optimal 4x4 solutions): hours for Manhattan-distance search.
HARD_4X4: Grid = [[0, 12, 9, 13], [15, 11, 10, 14], [3, 7, 5, 6], [4, 8, 2, 1]]


def _searches_every_shape() -> bool:
    try:
        ks.solve([[1, 2, 3], [4, 0, 5]])
    except ks.UnsupportedError:
        return False
    return True


# Whether the search serves boards other than squares and goals with the blank off the corners
# (the search engine for them comes on its own; until then those requests are UnsupportedError).
SEARCHES_EVERY_SHAPE = _searches_every_shape()
every_shape = pytest.mark.skipif(
    not SEARCHES_EVERY_SHAPE, reason="this build does not search every shape yet"
)


def thread_count(settle_to: int | None = None) -> int:
    """This process's threads (Linux). With `settle_to`, waits for the count to drop to it (up
    to 30 s, for a loaded machine): a joined thread's task can linger in /proc for a moment
    after the join returns."""
    deadline = time.monotonic() + 30
    while True:
        count = len(os.listdir("/proc/self/task"))
        if settle_to is None or count <= settle_to or time.monotonic() > deadline:
            return count
        time.sleep(0.01)


def run_in_session(
    args: Sequence[str], env: Mapping[str, str] | None = None, timeout: float = 60
) -> tuple[int, str, str]:
    """Runs the command in a session of its own; its return code, stdout and stderr. A child
    that hangs (or a process it forked) fails the test at the timeout and is killed with every
    process of its group, instead of blocking the run."""
    with subprocess.Popen(
        args,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
        env=env,
        start_new_session=True,
    ) as child:
        try:
            out, err = child.communicate(timeout=timeout)
        finally:
            with contextlib.suppress(ProcessLookupError):  # none left
                os.killpg(child.pid, signal.SIGKILL)
    return child.returncode, out, err


def wait_for_file(path: Path, child: subprocess.Popen[str], timeout: float = 60) -> None:
    """Waits until the file exists (a build held by KORVANE_SOLVER_HOLD_BUILD has started);
    fails if the child ends first or the timeout passes."""
    deadline = time.monotonic() + timeout
    while not path.exists():
        assert child.poll() is None, child.communicate()
        assert time.monotonic() < deadline, f"{path} never appeared"
        time.sleep(0.005)
