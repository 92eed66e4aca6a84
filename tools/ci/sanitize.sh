#!/usr/bin/env bash
# Second build of the engine tests and of the module with AddressSanitizer and
# UndefinedBehaviorSanitizer, run over the GoogleTest suite and the whole pytest suite.
# Any sanitizer report, in the test process or in a child it starts, fails the script.
# Usage: tools/ci/sanitize.sh [python3.12] [native|module|all]   (default build/venv/bin/python,
# all). The two parts build in their own directories and can run side by side.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
py=${1:-$root/build/venv/bin/python}
part=${2:-all}
case "$part" in
  native | module | all) ;;
  *) echo "sanitize: unknown part '$part' (native, module or all)" >&2; exit 2 ;;
esac

logs=$root/build/sanitize-logs/$part
rm -rf "$logs"
mkdir -p "$logs"
# Reports go to files as well as stderr, so that a report from a forked child or a
# subprocess that a test expected to fail is still seen.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan"
san_common="abort_on_error=1:verify_asan_link_order=0:log_path=$logs/asan"

fail_on_reports() {
  if compgen -G "$logs/*" >/dev/null; then
    echo "sanitize: sanitizer reports after $1:" >&2
    for f in "$logs"/*; do echo "--- $f" >&2; head -n 80 "$f" >&2; done
    exit 1
  fi
}

if [ "$part" != module ]; then
  echo "== sanitize: engine GoogleTest suite ($SECONDS s into the stage)"
  cmake -S . -B build/sanitize-engine -DKORVANE_BUILD_TESTS=ON -DKORVANE_BUILD_MODULE=OFF \
    -DKORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython_EXECUTABLE="$py" >/dev/null
  cmake --build build/sanitize-engine -j "$jobs"
  # The engine's own binaries are fully instrumented: leaks are reported too. One test is left to
  # the plain build: it forks while another thread allocates, and this ASan runtime's allocator
  # is not fork-safe (the child can inherit its lock held and hang inside malloc).
  ASAN_OPTIONS="detect_leaks=1:$san_common" \
    ctest --test-dir build/sanitize-engine --output-on-failure -j "$jobs" \
    -E '^FaultReport\.ChildForkedDuringAReportCanReport$'
  fail_on_reports "the engine tests"
fi

if [ "$part" != native ]; then
  echo "== sanitize: module build ($SECONDS s into the stage)"
  ensure_venv asan
  venv=$(venv_dir asan)
  # korvane and korvane_solver (the game's hints use it); the suite here does not import the gym.
  "$venv/bin/python" -m pip install -q --disable-pip-version-check --no-build-isolation \
    --force-reinstall --no-deps \
    -C cmake.define.KORVANE_SANITIZE=ON -C cmake.build-type=RelWithDebInfo \
    -C cmake.define.KORVANE_BUILD_GYM=OFF -C build-dir="$root/build/sanitize-module" .

  echo "== sanitize: pytest suite against the instrumented module ($SECONDS s into the stage)"
  libasan=$(g++ -print-file-name=libasan.so)
  libubsan=$(g++ -print-file-name=libubsan.so)
  # The interpreter is not instrumented: the runtimes are preloaded, Python's own allocator is
  # replaced by malloc so ASan sees every block, and leak checking is off since the
  # interpreter keeps much of what it allocates until exit by design.
  san_pytest() {
    LD_PRELOAD="$libasan:$libubsan" PYTHONMALLOC=malloc \
      ASAN_OPTIONS="detect_leaks=0:$san_common" \
      KORVANE_HYPOTHESIS_PROFILE=sanitize KORVANE_SANITIZED=1 \
      "$venv/bin/python" -m pytest -q -p no:cacheprovider \
      --rootdir="$root" -c "$root/pyproject.toml" "$@"
  }
  play=$root/tests/python/test_play.py
  set +e
  (
    cd "$root/build"  # not the source tree: the tests must import the installed module
    # On every core, but for the pseudo-terminal tests, which run on their own afterwards.
    san_pytest -n auto "$root/tests/python" --ignore="$play" && san_pytest "$play"
  )
  status=$?
  set -e
  fail_on_reports "the pytest suite"
  if [ "$status" -ne 0 ]; then
    echo "sanitize: pytest failed with status $status" >&2
    exit "$status"
  fi
fi
echo "sanitize ($part): clean"
