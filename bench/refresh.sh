#!/usr/bin/env bash
# Builds and runs the package contents refresh benchmark (not part of the test suite).
# Uses ./build-bench (or $TOLVEX_BUILD_DIR), optimised.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TOLVEX_BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVEX_BUILD_SFX=OFF >/dev/null
cmake --build "$build_dir" --target bench_refresh -j"$(nproc)"
QT_QPA_PLATFORM=offscreen "$build_dir/bin/bench_refresh"
