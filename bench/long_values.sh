#!/usr/bin/env bash
# Memory of the scan over maps that each hold one very long value naming a file (a sky, a noise,
# a face's texture, a model: 10 or 20 MB, bench/long_values_make_maps.py), with the extended
# search off, on, and on with the reasons and the Exists column, in an empty game install: peak
# resident memory and wall time of `tolvex-cli scan` (/usr/bin/time -v), next to the size of the
# map. Each run is capped at 6 GB of address space so that a runaway scan fails instead of
# filling the machine.
# Target: peak memory a small multiple of the map's size.
# Usage: bench/long_values.sh [BUILD_DIR | TOLVEX_CLI]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
target=${1:-${TOLVEX_BUILD_DIR:-build}}
cli=$target
[ -d "$target" ] && cli="$target/bin/tolvex-cli"
cli=$(realpath "$cli")
[ -x "$cli" ] || { echo "build tolvex-cli first: $cli" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time is needed (package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/long_values_make_maps.py "$work/maps"
mkdir -p "$work/install/baseq2" "$work/run"

for map in sky20.map sky10.bsp noise10.map noise10.bsp face10.map model10.map; do
  size=$(( $(stat -c %s "$work/maps/$map") / 1024 / 1024 ))
  for options in "" "--extended" "--extended --why --exists"; do
    set +e
    # shellcheck disable=SC2086
    (cd "$work/run" && ulimit -v $((6 * 1024 * 1024)) && /usr/bin/time -v "$cli" scan \
      --install "$work/install" --maps "$work/maps" --stock "$repo/data" $options "$map" \
      >/dev/null 2>"$work/err")
    status=$?
    set -e
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/err")
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): *//p' "$work/err")
    printf '%-12s %3d MB %-25s exit %d  peak %5d MB  %s\n' "$map" "$size" "${options:-standard}" \
      "$status" $((peak / 1024)) "$wall"
  done
done
