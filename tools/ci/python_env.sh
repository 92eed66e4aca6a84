#!/usr/bin/env bash
# Finds Python 3.12 with CMake (tools/ci/find_python; KORVANE_PYTHON names one instead) and
# makes the test venv build/venv with tests/requirements.txt installed (with --create-only, only
# the venv, so that the installation can run beside another stage). Safe to run again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
venv=$root/build/venv
if [ ! -x "$venv/bin/python" ]; then
  mkdir -p "$root/build"
  probe=$root/build/find-python
  cmake -S tools/ci/find_python -B "$probe" ${KORVANE_PYTHON:+-DPython_EXECUTABLE="$KORVANE_PYTHON"} \
    >"$probe.log" 2>&1 || { cat "$probe.log" >&2; exit 1; }
  py312=$(cat "$probe/python")
  echo "using $py312"
  "$py312" -m venv "$venv"
fi
if [ "${1:-}" = --create-only ]; then
  echo "venv: $venv ($("$venv/bin/python" --version))"
  exit 0
fi
pip_install "$venv/bin/python" -r tests/requirements.txt
echo "venv: $venv ($("$venv/bin/python" --version))"
