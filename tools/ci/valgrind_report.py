"""Reads valgrind memcheck's XML report and fails if any error or leak has a stack frame in
korvane's own code; errors of the interpreter alone are counted, not failed on.

Usage: python tools/ci/valgrind_report.py MEMCHECK_XML
"""

from __future__ import annotations

import sys
import xml.etree.ElementTree as ET


def main(argv: list[str]) -> int:
    root = ET.parse(argv[1]).getroot()
    ours: list[tuple[str | None, str | None, list[str]]] = []
    others = 0
    for error in root.iter("error"):
        frames = error.findall("./stack/frame")
        names = [(f.findtext("obj") or "") + " " + (f.findtext("fn") or "") for f in frames]
        if any("korvane" in name for name in names):
            what = error.findtext("what") or error.findtext("xwhat/text")
            ours.append((error.findtext("kind"), what, names))
        else:
            others += 1
    print(f"valgrind: {len(ours)} errors through korvane, {others} in the interpreter alone")
    for kind, what, names in ours:
        print(f"--- {kind}: {what}")
        for name in names:
            print("    " + name)
    return 1 if ours else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
