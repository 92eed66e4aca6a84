#!/usr/bin/env bash
# stubtest and mypy --strict against the wheel installed by tools/ci/packaging.sh, then pyright
# (when node is there; installed as root). The venv's packages, the checkers and the extras
# that korvane_gym, the examples and the benchmarks import, are tools/ci/wheel_requirements.txt.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_venv wheel
wvenv=$(venv_dir wheel)
wpy=$wvenv/bin/python
(cd "$wvenv" && "$wpy" -m mypy.stubtest korvane)
# korvane_solver.__main__ runs the command line when imported: stubtest cannot import it.
(cd "$wvenv" && "$wpy" -m mypy.stubtest korvane_solver --allowlist <(echo korvane_solver.__main__))
(cd "$wvenv" && "$wpy" -m mypy.stubtest korvane_gym)
(cd "$wvenv" && "$wpy" -m mypy --config-file "$root/pyproject.toml" --cache-dir "$root/build/mypy-cache" \
  --strict -p korvane_gym)
(cd "$wvenv" && "$wpy" -m mypy --config-file "$root/pyproject.toml" --cache-dir "$root/build/mypy-cache" \
  --strict "$root/tests/typing" "$root/examples" "$root/bench" "$root/tools" \
  "$root/python/korvane_solver")
if ! command -v node >/dev/null 2>&1; then
  apt_install "${deb_node[@]}" >/dev/null 2>&1 || echo "nodejs could not be installed"
fi
if command -v node >/dev/null 2>&1; then
  (cd "$wvenv" && PYRIGHT_PYTHON_IGNORE_WARNINGS=1 bin/pyright --pythonpath "$wpy" \
    "$root/tests/typing" "$root/examples")
else
  echo "pyright skipped: it needs node, which is not installed"
fi
