#!/usr/bin/env bash
# Every Debian package of the CI run, in one apt-get call (common.sh lists them by need): the
# compiler, GoogleTest, faketime and clang-format, which every run needs, and clang for the
# fuzzers, valgrind and node for pyright, whose stages are skipped without them (clang only
# where no suitable one is there). .ci/run runs this before anything compiles. Installs only
# what is missing, as root; otherwise fails if a needed package is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
required=("${deb_required[@]}")
find_clang >/dev/null || required+=("${deb_clang[@]}")
optional=()
command -v valgrind >/dev/null 2>&1 || optional+=("${deb_valgrind[@]}")
command -v node >/dev/null 2>&1 || optional+=("${deb_node[@]}")
if ! apt_install "${required[@]}" "${optional[@]}"; then
  # One that could not be had leaves its stage out; the others must be there.
  apt_install "${required[@]}"
  ((${#optional[@]} == 0)) || echo "not installed: ${optional[*]} (their stages are skipped)"
fi
echo "Debian packages: ready"
