#!/usr/bin/env bash
# The documentation site built by MkDocs in strict mode (mkdocs.yml): a broken link or anchor,
# a page left out of the navigation, or an API reference to a name the packages no longer have
# fails it. The site goes to build/site. The pages' examples run in the pytest suites
# (tests/docs); the style of their Python, the scripts beside the pages and the pages' code
# blocks, is checked by tools/ci/style.sh.
# Usage: tools/ci/docs.sh [python]   (default build/venv/bin/python, with tests/requirements.txt)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
py=${1:-$root/build/venv/bin/python}
"$py" -m mkdocs build --strict --site-dir "$root/build/site"
echo "docs: built into build/site"
