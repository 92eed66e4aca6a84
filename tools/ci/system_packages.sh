#!/usr/bin/env bash
# The Debian packages every run needs: compiler, GoogleTest, faketime and clang-format.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
apt_install g++ make libgtest-dev faketime clang-format
