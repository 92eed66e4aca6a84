#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/) with clang (ASan and UBSan on) and runs each for its
# share of a bounded time from its committed seed corpus. Fails on any crash, sanitizer report or
# broken invariant.
# Usage: tools/ci/fuzz.sh [seconds]   (total, shared out; default 60; KORVANE_FUZZ_SECONDS too)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds=${1:-${KORVANE_FUZZ_SECONDS:-60}}

# The clang of common.sh's find_clang; .ci/run has installed it (system_packages.sh).
if ! cxx=$(find_clang); then
  apt_install "${deb_clang[@]}" >/dev/null
  cxx=$(find_clang)
fi
echo "fuzz: using $cxx"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
build=$root/build/fuzz
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" \
  -DKORVANE_BUILD_FUZZ=ON -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_TESTS=OFF \
  -DKORVANE_BUILD_MODULE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The harnesses: the engine's text paths, the solver's board check and searches, its table-file
# reader, and the environments' saved-state restore. Each has a seed corpus in fuzz/corpus/NAME.
harnesses=(move solver_board table_file gym_state)
targets=()
for name in "${harnesses[@]}"; do targets+=("korvane_${name}_fuzzer"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# The time is shared out: each harness gets an equal part (at least a second), the first the
# remainder.
count=${#harnesses[@]}
share=$((seconds / count))
((share >= 1)) || share=1
first=$((seconds - share * (count - 1)))
((first >= 1)) || first=1

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
artifacts=$build/artifacts/
mkdir -p "$artifacts"
time=$first
for name in "${harnesses[@]}"; do
  # New inputs go to a scratch corpus, so the committed seeds stay as they are.
  work=$build/corpus-$name
  log=$build/fuzz-$name.log
  mkdir -p "$work"
  "$build/fuzz/korvane_${name}_fuzzer" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts$name-" "$work" "fuzz/corpus/$name" \
    2>"$log" ||
    {
      tail -n 60 "$log" >&2
      echo "fuzz: $name FAILED (crash input in $artifacts)" >&2
      exit 1
    }
  echo "fuzz: $name, ${time}s"
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::(number_of_executed_units|average_exec_per_sec))' \
    "$log" || true
  time=$share
done
echo "fuzz: no crash in ${seconds}s"
