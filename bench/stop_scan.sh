#!/usr/bin/env bash
# How soon a scan ends after SIGTERM inside one large map (map sources of 120 and 480 MB, a compiled
# map with 250 MB of entities), with the extended search off and on: the time from the signal to the
# end of the program, at several points of the scan (bench/stop_scan.py). A stop should take
# effect within a small part of a second; a scan that ended before the signal exits 0.
# Usage: bench/stop_scan.sh [BUILD_DIR | TOLVEX_CLI]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-${TOLVEX_BUILD_DIR:-build}}
cli=$target
[ -d "$target" ] && cli="$target/bin/tolvex-cli"
cli=$(realpath "$cli")
[ -x "$cli" ] || { echo "build tolvex-cli first: $cli" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/stop_scan.py "$cli" "$work" "$PWD/data"
