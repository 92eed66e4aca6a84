#!/usr/bin/env bash
# Builds the libFuzzer harness over the engine with clang (ASan and UBSan on) and runs it for a
# bounded time from the committed seed corpus. Fails on any crash, sanitizer report or broken
# invariant. Usage: tools/ci/fuzz.sh [seconds]   (default 60; KORVANE_FUZZ_SECONDS also works)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds=${1:-${KORVANE_FUZZ_SECONDS:-60}}

# libFuzzer and std::source_location together need clang 15 or later.
find_clang() {
  local v
  for v in 19 18 17 16 15; do
    if command -v "clang++-$v" >/dev/null 2>&1 &&
       [ -n "$(find /usr/lib/llvm-$v/lib/clang -name 'libclang_rt.fuzzer-x86_64.a' 2>/dev/null)" ]; then
      echo "clang++-$v"
      return 0
    fi
  done
  return 1
}
if ! cxx=$(find_clang); then
  apt_install clang-16 libclang-rt-16-dev >/dev/null
  cxx=$(find_clang)
fi
echo "fuzz: using $cxx"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
build=$root/build/fuzz
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" \
  -DKORVANE_BUILD_FUZZ=ON -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_TESTS=OFF \
  -DKORVANE_BUILD_MODULE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target korvane_move_fuzzer

# New inputs go to a scratch corpus, so the committed seeds stay as they are.
work=$build/corpus-move
artifacts=$build/artifacts/
mkdir -p "$work" "$artifacts"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
"$build/fuzz/korvane_move_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts" "$work" fuzz/corpus/move 2>"$build/fuzz.log" ||
  { tail -n 60 "$build/fuzz.log" >&2; echo "fuzz: FAILED (crash input in $artifacts)" >&2; exit 1; }
grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added)' \
  "$build/fuzz.log" || true
echo "fuzz: no crash in ${seconds}s"
