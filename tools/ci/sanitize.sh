#!/usr/bin/env bash
# One build with AddressSanitizer and UndefinedBehaviorSanitizer of the three modules (korvane,
# korvane_solver, korvane_gym) and the GoogleTest suites, in build/sanitize: the modules are
# installed into the venv build/venv-asan, and the suites run against them, the GoogleTest ones
# (native) and every pytest suite (module). Any sanitizer report, in a test process or in a
# child it starts, fails the script.
# Usage: tools/ci/sanitize.sh [native|module|all]   (default all; either part builds all)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
part=${1:-all}
case "$part" in
  native | module | all) ;;
  *) echo "sanitize: unknown part '$part' (native, module or all)" >&2; exit 2 ;;
esac

logs=$root/build/sanitize-logs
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

echo "== sanitize: the modules and the GoogleTest suites, built ($SECONDS s into the stage)"
ensure_venv asan
venv=$(venv_dir asan)
build=$root/build/sanitize
# The wheel build, with the GoogleTest suites on: the libraries compile once for both.
CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$venv/bin/python" -m pip install -q --disable-pip-version-check \
  --no-build-isolation --force-reinstall --no-deps -C build-dir="$build" \
  -C cmake.define.KORVANE_SANITIZE=ON -C cmake.define.KORVANE_BUILD_TESTS=ON \
  -C cmake.build-type=RelWithDebInfo .

if [ "$part" != module ]; then
  echo "== sanitize: GoogleTest suites ($SECONDS s into the stage)"
  # The libraries' own binaries are fully instrumented: leaks are reported too. One test is left
  # to the plain build: it forks while another thread allocates, and this ASan runtime's
  # allocator is not fork-safe (the child can inherit its lock held and hang inside malloc).
  ASAN_OPTIONS="detect_leaks=1:$san_common" \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" \
    -E '^FaultReport\.ChildForkedDuringAReportCanReport$'
  fail_on_reports "the GoogleTest suites"
fi

if [ "$part" != native ]; then
  echo "== sanitize: the pytest suites against the instrumented modules ($SECONDS s into the stage)"
  libasan=$(g++ -print-file-name=libasan.so)
  libubsan=$(g++ -print-file-name=libubsan.so)
  # The interpreter is not instrumented: the runtimes are preloaded, Python's own allocator is
  # replaced by malloc so ASan sees every block, and leak checking is off since the
  # interpreter keeps much of what it allocates until exit by design. -P keeps the source tree
  # off sys.path, as in tools/ci/module.sh: the suites (pyproject.toml's testpaths) import the
  # installed modules.
  san_pytest() {
    LD_PRELOAD="$libasan:$libubsan" PYTHONMALLOC=malloc \
      ASAN_OPTIONS="detect_leaks=0:$san_common" \
      KORVANE_HYPOTHESIS_PROFILE=sanitize KORVANE_SANITIZED=1 \
      "$venv/bin/python" -P -m pytest -q -p no:cacheprovider "$@"
  }
  play=tests/python/test_play.py
  set +e
  # On every core, but for the pseudo-terminal tests, which run on their own afterwards.
  san_pytest -n "$jobs" --ignore="$play" && san_pytest "$play"
  status=$?
  set -e
  fail_on_reports "the pytest suites"
  if [ "$status" -ne 0 ]; then
    echo "sanitize: pytest failed with status $status" >&2
    exit "$status"
  fi
fi
echo "sanitize ($part): clean"
