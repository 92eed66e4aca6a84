#!/usr/bin/env bash
# The style check: clang-format (Debian's, with .clang-format) over our C and C++ sources, and
# ruff's lint rules and format check (configured in pyproject.toml) over our Python, the scripts
# beside the pages in docs/ included, and over the Python blocks of the pages and the README.
# Usage: tools/ci/style.sh [python with ruff]   (default build/venv/bin/python)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
py=${1:-$root/build/venv/bin/python}
mapfile -t cxx < <(find src tests bench fuzz -type f \
  \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) | sort)
clang-format --dry-run --Werror "${cxx[@]}"
echo "clang-format: ${#cxx[@]} files clean"
python_trees=(python tests tools bench examples korvane-stubs docs)
"$py" -m ruff check "${python_trees[@]}"
"$py" -m ruff format --check "${python_trees[@]}" README.md
