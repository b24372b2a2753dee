#!/usr/bin/env bash
# Scan benchmark: `tolvex-cli scan` of 1,000 generated compiled maps against a plain `cat` of the
# same files, both from a warm page cache, best of 7 runs each. One line per shape of map:
#   heavy      2,000 texinfo records from a pool of 3,000 names (about 1,500 distinct per map),
#              64 KB of entities with about 800 "noise" keys from 400 sounds
#   realistic  the same sizes, 150 distinct textures per map, a "noise" key every 40 entities
# Targets (heavy): at most 0.3 s, and at most 2x the time of the cat. A last line runs the
# extended search over the heavy maps in a generated install (their custom textures and sounds
# loose, a pak directory of 3,000 names) against the standard scan of the same install: target
# at most 2x.
# Usage: bench/scan.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-${TOLVEX_BUILD_DIR:-build}}")
cli="$build_dir/bin/tolvex-cli"
[ -x "$cli" ] || { echo "build tolvex-cli first: $cli" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

best_of() { # best wall time in seconds of 7 runs of the command, output discarded
  python3 - "$@" <<'EOF'
import subprocess, sys, time
best = None
for _ in range(7):
    t0 = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    t = time.perf_counter() - t0
    best = t if best is None or t < best else best
print(f"{best:.3f}")
EOF
}

for shape in heavy realistic; do
  maps="$work/$shape"
  python3 bench/scan_make_maps.py "$maps" data 1000 "$shape"
  files=("$maps"/*.bsp)
  megabytes=$(( $(cat "${files[@]}" | wc -c) / 1024 / 1024 ))
  cat "${files[@]}" >/dev/null # warm the page cache
  scan_time=$(best_of "$cli" scan --install "$work" --maps "$maps" --stock data --map-list "$maps/maps.dml")
  cat_time=$(best_of cat "${files[@]}")
  entries=$("$cli" scan --install "$work" --maps "$maps" --stock data --map-list "$maps/maps.dml" 2>/dev/null | wc -l)
  python3 -c "
s, c = $scan_time, $cat_time
print(f'scan 1000 $shape maps ($megabytes MB, $entries entries): {s:.3f} s; cat of the same files: {c:.3f} s; scan / cat {s / c:.2f}x')"
done

# The extended search on the same parallel path: the heavy maps in an install of their own.
game="$work/game"
python3 bench/scan_make_maps.py "$game" data 1000 heavy --install
maps="$game/baseq2/maps"
cat "$maps"/*.bsp >/dev/null
standard=$(best_of "$cli" scan --install "$game" --maps "$maps" --stock data --map-list "$maps/maps.dml")
extended=$(best_of "$cli" scan --extended --install "$game" --maps "$maps" --stock data \
  --map-list "$maps/maps.dml")
entries=$("$cli" scan --extended --install "$game" --maps "$maps" --stock data \
  --map-list "$maps/maps.dml" 2>/dev/null | wc -l)
python3 -c "
s, e = $standard, $extended
print(f'extended scan of 1000 heavy maps in an install ($entries entries): {e:.3f} s; standard scan: {s:.3f} s; extended / standard {e / s:.2f}x')"
