#!/usr/bin/env bash
# Package contents refresh benchmark: 10,000 rows on a real main window (offscreen), and, as the
# peer in the same run, one listing of each folder they lie in. Prints one line.
# Builds ./build-bench (or $TOLVEX_BUILD_DIR), optimised; not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TOLVEX_BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVEX_BUILD_SFX=OFF >/dev/null
cmake --build "$build_dir" --target bench_refresh -j4 >/dev/null
QT_QPA_PLATFORM=offscreen "$build_dir/bin/bench_refresh"
