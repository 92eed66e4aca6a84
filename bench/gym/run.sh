#!/usr/bin/env bash
# Runs bench_gym.py in its own venv (build/bench-gym-venv) holding korvane, built from this
# checkout, and the peer sliding-puzzles from PyPI, installed there only, to measure against.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
venv=$root/build/bench-gym-venv
py312=${PYTHON312:-python3.12}
[ -x "$venv/bin/python" ] || "$py312" -m venv "$venv"
"$venv/bin/python" -m pip install -q --disable-pip-version-check sliding-puzzles gymnasium numpy \
  nanobind scikit-build-core cmake ninja
"$venv/bin/python" -m pip install -q --disable-pip-version-check --no-build-isolation \
  --force-reinstall --no-deps -C build-dir="$root/build/bench-gym-module" "$root"
cd "$venv" && exec "$venv/bin/python" "$root/bench/gym/bench_gym.py" "$@"
