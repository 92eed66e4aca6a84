"""Shared fixtures for the tests of the installed korvane_solver package."""

from __future__ import annotations

import os
import random
import signal
import tempfile
from pathlib import Path

import korvane_solver
import pytest
from puzzle_model import distances

# The tests exercise the installed package, never the source tree.
if "site-packages" not in Path(korvane_solver.__file__).parts:
    raise pytest.UsageError(f"korvane_solver must be installed, found {korvane_solver.__file__}")

# Tables built during the run go to a directory of the run's own, unless one is named already
# (a prepared cache makes the runs faster).
os.environ.setdefault("KORVANE_SOLVER_CACHE", tempfile.mkdtemp(prefix="korvane-solver-tests-"))

# The Ctrl-C tests interrupt child processes, which would inherit an ignored SIGINT (a run
# started in the background or under nohup ignores it): caught here, it starts as the default
# in every child.
if signal.getsignal(signal.SIGINT) is signal.SIG_IGN:
    signal.signal(signal.SIGINT, signal.default_int_handler)


def pytest_report_header() -> str:
    return f"korvane_solver: {korvane_solver.__file__}; cache {korvane_solver.cache_directory()}"


@pytest.fixture
def rng(request: pytest.FixtureRequest) -> random.Random:
    """A generator seeded by the test's name: each test sees the same boards on every run."""
    return random.Random(request.node.nodeid)


@pytest.fixture(scope="session")
def bfs_3x3() -> dict[tuple[int, ...], int]:
    return distances(3)
