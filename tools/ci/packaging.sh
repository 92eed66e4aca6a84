#!/usr/bin/env bash
# The sdist, a wheel built from the unpacked sdist, their contents checked
# (tools/ci/check_dist.py), and the wheel installed into a venv of its own, build/venv-wheel.
# Usage: tools/ci/packaging.sh [python]   (default build/venv/bin/python)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
py=${1:-$root/build/venv/bin/python}
dist=$root/build/dist
rm -rf "$dist"
# Without flags, build makes the sdist and then the wheel from the unpacked sdist alone.
if ! CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$py" -m build --no-isolation --outdir "$dist" . >"$root/build/packaging.log" 2>&1; then
  cat "$root/build/packaging.log"
  exit 1
fi
"$py" tools/ci/check_dist.py "$dist"
ensure_venv wheel
wvenv=$(venv_dir wheel)
wpy=$wvenv/bin/python
"$wpy" -m pip install -q --disable-pip-version-check --force-reinstall --no-deps "$dist"/korvane-*.whl
(cd "$wvenv" && "$wpy" "$root/tools/ci/check_dist.py" --installed)
