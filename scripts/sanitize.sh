#!/usr/bin/env bash
# The sanitizer run: builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, in the fuzz configuration, so one build serves both), runs every test there (the window
# tests on the offscreen platform), then runs each fuzz target briefly over its seed corpus.
# Fails on any test failure, sanitizer report or fuzzer crash.
#   TOLVEX_ASAN_BUILD_DIR  build directory (default build-asan)
#   TOLVEX_FUZZ_SECONDS    run time of each fuzz target (default 30)
#   TOLVEX_JOBS            parallel build, test and fuzz jobs (default: the processors)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TOLVEX_ASAN_BUILD_DIR:-build-asan}
fuzz_seconds=${TOLVEX_FUZZ_SECONDS:-30}
jobs=${TOLVEX_JOBS:-$(nproc)}

# -O1 and line tables: what the sanitizers' reports need, built sooner than -O2 with full
# debug information.
sanitize_flags="-O1 -gline-tables-only -DNDEBUG"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitize_flags" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitize_flags" -DTOLVEX_FUZZ=ON >/dev/null
cmake --build "$build_dir" -j"$jobs"

# Leaks are reported, except the few that Qt's and the system's libraries keep on purpose.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build_dir" --output-on-failure -j"$jobs"

# Each target over a copy of its corpus, so that the committed corpus stays as it is.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_fuzzer() {
  local target=$1 name
  name=$(basename "$target")
  mkdir -p "$work/$name/corpus" "$work/$name/crashes"
  cp fuzz/corpus/"$name"/* "$work/$name/corpus/"
  if "$target" "$work/$name/corpus" -max_total_time="$fuzz_seconds" -timeout=10 \
      -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 \
      -artifact_prefix="$work/$name/crashes/" >"$work/$name/log" 2>&1; then
    echo "$name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name/log" | grep -o '[0-9]*$') runs, no crash"
  else
    echo "$name: FAILED" >&2
    tail -n 40 "$work/$name/log" >&2
    mkdir -p "$build_dir/fuzz-crashes/$name"
    cp "$work/$name"/crashes/* "$build_dir/fuzz-crashes/$name/" 2>/dev/null || true
    echo "$name: the input is kept in $build_dir/fuzz-crashes/$name/" >&2
    return 1
  fi
}
export -f run_fuzzer
export work fuzz_seconds build_dir
find "$build_dir/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort \
  | xargs -P "$jobs" -I{} bash -c 'run_fuzzer "$@"' _ {}
