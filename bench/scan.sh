#!/usr/bin/env bash
# Scan benchmark: 1,000 generated compiled maps (about 2,000 texinfo records and 64 KB of
# entities each), timed through `tolvex-cli scan` against a plain sequential read of the same
# bytes; then the sorted list building 100,000 entries.
# Usage: bench/scan.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-${TOLVEX_BUILD_DIR:-build}}")
cli="$build_dir/bin/tolvex-cli"
[ -x "$cli" ] || { echo "build tolvex-cli first: $cli" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/scan_make_maps.py "$work/maps" data 1000
bytes=$(du -cb "$work"/maps/*.bsp | tail -1 | cut -f1)
echo "maps: 1000, $((bytes / 1024 / 1024)) MB"

# Warm the page cache so both runs read from memory.
cat "$work"/maps/*.bsp >/dev/null

now() { date +%s.%N; }
best_of() { # best wall time of 5 runs of the command
  local best=
  for _ in 1 2 3 4 5; do
    local t0 t1; t0=$(now); "$@" >/dev/null 2>&1; t1=$(now)
    best=$(python3 -c "b='$best'; t=$t1-$t0; print(t if not b or t<float(b) else b)")
  done
  echo "$best"
}
scan() { "$cli" scan --maps "$work/maps" --stock data --map-list "$work/maps/maps.dml"; }
read_all() { cat "$work"/maps/*.bsp; }

scan_time=$(best_of scan)
read_time=$(best_of read_all)
entries=$(scan 2>/dev/null | wc -l)
/usr/bin/time -v "$cli" scan --maps "$work/maps" --stock data --map-list "$work/maps/maps.dml" \
  >/dev/null 2>"$work/time.txt"
peak_kb=$(grep 'Maximum resident' "$work/time.txt" | awk '{print $NF}')
printf 'tolvex-cli scan: %.3f s wall (best of 5), %d entries, peak %d MB\n' "$scan_time" "$entries" $((peak_kb / 1024))
printf 'plain read (cat): %.3f s wall; ratio %.1f\n' "$read_time" "$(python3 -c "print($scan_time/$read_time)")"

# The sorted list: 100,000 distinct entries added, then walked in order once.
g++ -O2 -std=c++17 -fPIC -I. bench/scan_sortedlist.cpp "$build_dir/libtolvex_core.a" \
  $(pkg-config --cflags --libs Qt6Core) -o "$work/sortedlist"
"$work/sortedlist"
