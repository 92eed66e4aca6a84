"""Shared fixtures for the tests of the installed korvane_solver package."""

from __future__ import annotations

from pathlib import Path

import korvane_solver
import pytest

# The tests exercise the installed package, never the source tree.
if "site-packages" not in Path(korvane_solver.__file__).parts:
    raise pytest.UsageError(f"korvane_solver must be installed, found {korvane_solver.__file__}")
