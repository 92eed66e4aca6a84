#!/usr/bin/env bash
# Runs tools/valgrind_workload.py under valgrind's memcheck with full leak checking and fails
# if any error or leak has a stack through korvane's own code. Errors of the interpreter alone
# are counted, not failed on. "Possibly lost" blocks are not counted: the module object and
# type live until the process ends by design, and the interpreter keeps objects that way too.
# Usage: tools/valgrind_check.sh [python]   (default build/venv/bin/python, which must have
# korvane installed).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
python=${1:-$root/build/venv/bin/python}
if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind: not installed, skipped"
  exit 0
fi
out=$root/build/valgrind
mkdir -p "$out"
rm -f "$out"/memcheck.xml
# PYTHONMALLOC=malloc sends every Python block through malloc, so memcheck tracks them all.
(cd "$out" && PYTHONMALLOC=malloc valgrind --tool=memcheck --leak-check=full \
  --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
  --num-callers=40 --xml=yes --xml-file="$out/memcheck.xml" \
  "$python" "$root/tools/valgrind_workload.py")

"$python" - "$out/memcheck.xml" <<'PY'
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
ours, others = [], 0
for error in root.iter("error"):
    frames = error.findall("./stack/frame")
    names = [(f.findtext("obj") or "") + " " + (f.findtext("fn") or "") for f in frames]
    if any("korvane" in name for name in names):
        ours.append((error.findtext("kind"), error.findtext("what")
                     or error.findtext("xwhat/text"), names))
    else:
        others += 1
print(f"valgrind: {len(ours)} errors through korvane, {others} in the interpreter alone")
for kind, what, names in ours:
    print(f"--- {kind}: {what}")
    for name in names:
        print("    " + name)
sys.exit(1 if ours else 0)
PY
