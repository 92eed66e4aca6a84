"""Shared fixtures for the tests of the installed korvane_gym package."""

from __future__ import annotations

from pathlib import Path

import korvane_gym
import pytest
from puzzle_model import distances

if "site-packages" not in Path(korvane_gym.__file__).parts:
    raise pytest.UsageError(f"korvane_gym must be installed, found {korvane_gym.__file__}")


@pytest.fixture(scope="session")
def bfs3() -> dict[tuple[int, ...], int]:
    return distances(3)
