#!/usr/bin/env bash
# The quick benchmark against the installed wheel. It only reports: a missed target or a
# failure never fails the run. KORVANE_SKIP_BENCH=1 skips it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [ "${KORVANE_SKIP_BENCH:-0}" = 1 ]; then
  echo "skipped (KORVANE_SKIP_BENCH=1)"
  exit 0
fi
wvenv=$root/build/venv-wheel
(cd "$wvenv" && timeout 180 bin/python "$root/bench/bench.py" --quick \
  --floor-build "$root/build/bench-floor") || echo "the benchmark did not complete; reported only"
