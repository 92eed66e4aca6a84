"""The Markdown pages' examples run against the installed packages, never the source tree."""

from __future__ import annotations

import os
import tempfile
from pathlib import Path

import korvane_solver
import pytest

if "site-packages" not in Path(korvane_solver.__file__).parts:
    raise pytest.UsageError(f"korvane_solver must be installed, found {korvane_solver.__file__}")

# Tables the examples build go to a directory of the run's own, unless one is named already.
os.environ.setdefault("KORVANE_SOLVER_CACHE", tempfile.mkdtemp(prefix="korvane-doc-tests-"))
