#!/usr/bin/env bash
# Makes the CI run's venvs and installs their packages from PyPI (common.sh names each venv and
# its requirements file), from a Python 3.12 found by CMake (tools/ci/find_python;
# KORVANE_PYTHON names one instead). Venvs named together fill side by side. Safe to run again:
# a venv that already holds its requirements is left as it is.
# Usage: tools/ci/python_env.sh [test|asan|wheel|all]...   (default test)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
names=("$@")
((${#names[@]})) || names=(test)
[ "${names[*]}" != all ] || names=(test asan wheel)
for name in "${names[@]}"; do venv_dir "$name" >/dev/null; done

# The interpreter the venvs are made from, found once.
py312=
base_python() {
  [ -z "$py312" ] || return 0
  mkdir -p "$root/build"
  local probe=$root/build/find-python
  cmake -S tools/ci/find_python -B "$probe" ${KORVANE_PYTHON:+-DPython_EXECUTABLE="$KORVANE_PYTHON"} \
    >"$probe.log" 2>&1 || { cat "$probe.log" >&2; exit 1; }
  py312=$(cat "$probe/python")
  echo "using $py312"
}
for name in "${names[@]}"; do
  [ -x "$(venv_dir "$name")/bin/python" ] || base_python
done

fill() {
  local name=$1 venv requirements
  venv=$(venv_dir "$name")
  requirements=$(venv_requirements "$name")
  if ! venv_ready "$name"; then
    [ -x "$venv/bin/python" ] || "$py312" -m venv "$venv"
    pip_install "$venv/bin/python" -r "$requirements"
    cp "$requirements" "$(venv_stamp "$name")"
  fi
  echo "venv $name: $venv ($("$venv/bin/python" --version), ${requirements#"$root"/})"
}

declare -A pid
logs=$root/build/python-env-logs
mkdir -p "$logs"
for name in "${names[@]}"; do
  fill "$name" >"$logs/$name.log" 2>&1 &
  pid[$name]=$!
done
status=0
for name in "${names[@]}"; do
  one=0
  wait "${pid[$name]}" || one=$?
  cat "$logs/$name.log"
  if [ "$one" -ne 0 ]; then
    echo "venv $name: failed with status $one" >&2
    status=$one
  fi
done
exit "$status"
