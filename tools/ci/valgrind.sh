#!/usr/bin/env bash
# Runs tools/ci/valgrind_workload.py under valgrind's memcheck with full leak checking and fails
# if any error or leak has a stack through korvane's own code. Errors of the interpreter alone
# are counted, not failed on. "Possibly lost" blocks are not counted: the module object and
# type live until the process ends by design, and the interpreter keeps objects that way too.
# The report is read by tools/ci/valgrind_report.py. Installs valgrind as root if missing.
# Usage: tools/ci/valgrind.sh [python]   (default build/venv/bin/python, which must have
# korvane installed).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
python=${1:-$root/build/venv/bin/python}
if ! command -v valgrind >/dev/null 2>&1; then
  apt_install "${deb_valgrind[@]}" >/dev/null 2>&1 || echo "valgrind could not be installed"
fi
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
  "$python" "$root/tools/ci/valgrind_workload.py")

"$python" tools/ci/valgrind_report.py "$out/memcheck.xml"
