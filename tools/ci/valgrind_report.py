"""Reads valgrind memcheck's XML report and fails if any error or leak has a stack frame in
korvane's own code (the korvane module, the companions' native modules, korvane:: functions);
errors of the interpreter alone are counted, not failed on.

Leaks made while a native module initialises (the stack runs through the interpreter's module
execution below our frames) are counted apart, not failed on: nanobind's modules create their
types and intern their names then, once per process, and the interpreter keeps those until it
exits. Other errors at import time fail like any other.

Usage: python tools/ci/valgrind_report.py MEMCHECK_XML
"""

from __future__ import annotations

import sys
import xml.etree.ElementTree as ET
from pathlib import PurePosixPath

# The interpreter's functions that run a native module's initialisation.
_MODULE_INIT = {"PyModule_ExecDef", "_imp_create_dynamic", "_imp_exec_dynamic"}


def _ours(obj: str, fn: str) -> bool:
    """A frame in korvane's code: korvane.*.so, korvane_solver/ or korvane_gym/, korvane::."""
    path = PurePosixPath(obj)
    return (
        path.name.startswith("korvane")
        or path.parent.name.startswith("korvane")
        or "korvane::" in fn
    )


def main(argv: list[str]) -> int:
    root = ET.parse(argv[1]).getroot()
    ours: list[tuple[str | None, str | None, list[str]]] = []
    at_init = others = 0
    for error in root.iter("error"):
        frames = [
            (f.findtext("obj") or "", f.findtext("fn") or "")
            for f in error.findall("./stack/frame")
        ]
        mine = [i for i, (obj, fn) in enumerate(frames) if _ours(obj, fn)]
        if not mine:
            others += 1
            continue
        kind = error.findtext("kind")
        callers = {fn for _, fn in frames[mine[-1] + 1 :]}
        if kind is not None and kind.startswith("Leak_") and callers & _MODULE_INIT:
            at_init += 1
            continue
        what = error.findtext("what") or error.findtext("xwhat/text")
        ours.append((kind, what, [f"{obj} {fn}" for obj, fn in frames]))
    print(
        f"valgrind: {len(ours)} errors through korvane, {at_init} leaks of native module"
        f" initialisation, {others} in the interpreter alone"
    )
    for kind, what, names in ours:
        print(f"--- {kind}: {what}")
        for name in names:
            print("    " + name)
    return 1 if ours else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
