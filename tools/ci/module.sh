#!/usr/bin/env bash
# The extension and the companion packages installed into the venv, then the pytest suites.
# Usage: tools/ci/module.sh [python]   (default build/venv/bin/python)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
py=${1:-$root/build/venv/bin/python}
CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$py" -m pip install -q --disable-pip-version-check \
  --no-build-isolation --force-reinstall --no-deps -C build-dir=build/module .
# -P keeps the working directory off sys.path: the tests can only import the installed module.
# The suites run on every core (pytest-xdist, KORVANE_JOBS workers); the example game's
# pseudo-terminal tests, which wait on what the screen shows, run on their own afterwards.
play=tests/python/test_play.py
"$py" -P -m pytest -p no:cacheprovider -q -n "$jobs" --ignore="$play"
"$py" -P -m pytest -p no:cacheprovider -q "$play"
