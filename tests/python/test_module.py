"""The korvane module: import, caching, its attributes, its one export, sub-interpreters."""

from __future__ import annotations

import importlib
import shutil
import subprocess
import sys

import korvane
import pytest


def test_module_attributes() -> None:
    assert korvane.__all__ == ["PuzzleCore"]
    assert type(korvane.__all__) is list
    assert korvane.__doc__ == ""
    assert korvane.__name__ == "korvane"
    assert isinstance(korvane.PuzzleCore, type)
    own = {name for name in vars(korvane) if not name.startswith("__")}
    assert own == {"PuzzleCore"}


def test_reimport_gives_the_same_module_and_type() -> None:
    cls = korvane.PuzzleCore
    assert importlib.import_module("korvane") is korvane
    del sys.modules["korvane"]
    try:
        again = importlib.import_module("korvane")
    finally:
        sys.modules["korvane"] = korvane
    assert again is korvane
    assert again.PuzzleCore is cls
    # populate_module did not run again: __all__ still names the class once.
    assert again.__all__ == ["PuzzleCore"]


def test_only_pyinit_is_exported() -> None:
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    listing = subprocess.run([nm, "-D", "--defined-only", korvane.__file__],
                             capture_output=True, text=True, check=True).stdout
    symbols = [line.split()[-1] for line in listing.splitlines() if line.strip()]
    assert symbols == ["PyInit_korvane"]


def test_sub_interpreter_is_refused(run_python) -> None:
    pytest.importorskip("_testcapi")
    done = run_python(
        "import korvane, _testcapi\n"
        "status = _testcapi.run_in_subinterp('import korvane')\n"
        "print(status)\n"
        "g = korvane.PuzzleCore(3)\n"
        "print(g.get_mode(), korvane.__all__)\n")
    assert done.stdout.splitlines() == ["-1", "3 ['PuzzleCore']"]
    assert "ImportError: korvane does not support sub-interpreters" in done.stderr
