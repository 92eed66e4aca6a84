#!/usr/bin/env bash
# The engine, the search library and the environments' kernels built with their GoogleTest
# suites, and the suites run.
# Usage: tools/ci/native.sh [python3.12]   (default build/venv/bin/python; runs the upper-case
# table check)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
py=${1:-$root/build/venv/bin/python}
cmake -S . -B build/engine -DKORVANE_BUILD_TESTS=ON -DKORVANE_BUILD_MODULE=OFF \
  -DCMAKE_BUILD_TYPE=Release -DPython_EXECUTABLE="$py" >/dev/null
cmake --build build/engine -j "$jobs"
ctest --test-dir build/engine --output-on-failure -j "$jobs"
