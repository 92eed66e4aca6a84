"""The korvane module: import, caching, its attributes, its one export, sub-interpreters."""

from __future__ import annotations

import importlib
import os
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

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
    listing = subprocess.run(
        [nm, "-D", "--defined-only", korvane.__file__], capture_output=True, text=True, check=True
    ).stdout
    symbols = [line.split()[-1] for line in listing.splitlines() if line.strip()]
    assert symbols == ["PyInit_korvane"]


def test_sub_interpreter_is_refused(run_python) -> None:
    pytest.importorskip("_testcapi")
    done = run_python(
        "import korvane, _testcapi\n"
        "status = _testcapi.run_in_subinterp('import korvane')\n"
        "print(status)\n"
        "g = korvane.PuzzleCore(3)\n"
        "print(g.get_mode(), korvane.__all__)\n"
    )
    assert done.stdout.splitlines() == ["-1", "3 ['PuzzleCore']"]
    assert "ImportError: korvane does not support sub-interpreters" in done.stderr


EMBED = r"""
#include <Python.h>
int main(void) {
  for (int round = 0; round < 2; ++round) {
    Py_Initialize();
    int rc = PyRun_SimpleString(
        "import korvane\n"
        "g = korvane.PuzzleCore(3)\n"
        "print(g.get_mode(), korvane.__all__, type(g).__name__)\n");
    if (rc != 0 || Py_FinalizeEx() != 0) return 1;
  }
  return 0;
}
"""


def test_module_works_again_after_the_interpreter_is_reinitialized(tmp_path) -> None:
    version = sysconfig.get_python_version()
    config = Path(sysconfig.get_config_var("BINDIR") or "") / f"python{version}-config"
    compiler = shutil.which("gcc")
    if compiler is None or not config.exists():
        pytest.skip("needs gcc and python3.12-config to build an embedding program")
    flags = subprocess.run(
        [config, "--cflags", "--ldflags", "--embed"], capture_output=True, text=True, check=True
    ).stdout.split()
    source, program = tmp_path / "embed.c", tmp_path / "embed"
    source.write_text(EMBED)
    libdir = sysconfig.get_config_var("LIBDIR")
    subprocess.run(
        [compiler, str(source), "-o", str(program), *flags, f"-Wl,-rpath,{libdir}"],
        check=True,
        capture_output=True,
        timeout=120,
    )
    env = dict(os.environ, PYTHONPATH=str(Path(korvane.__file__).parent))
    done = subprocess.run([program], capture_output=True, text=True, env=env, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["3 ['PuzzleCore'] PuzzleCore"] * 2
