#!/usr/bin/env bash
# Compares what two builds of tolvex-cli print for `scan` over every fixture map (the
# repository's tests/fixtures and ../shared/fixtures/q2 when present), one map at a time and each
# folder's maps together, with several option sets, the extended search's among them: standard
# output, standard error and exit status must be the same. For checking that a change leaves the
# scan as it was. The game install is an empty one unless INSTALL_DIR names one (its paks and
# loose files then decide for the extended search). With --standard only the option sets without
# the extended search are compared, for a change that is to leave the standard scan as it was.
#   scripts/compare_scan_outputs.sh [--standard] OLD_TOLVEX_CLI NEW_TOLVEX_CLI [INSTALL_DIR]
set -euo pipefail
standard_only=false
if [ "${1:-}" = --standard ]; then
  standard_only=true
  shift
fi
old=$(realpath "$1")
new=$(realpath "$2")
install=${3:+$(realpath "$3")}
cd "$(dirname "$0")/.."
repo=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/install/baseq2" "$work/run"
install=${install:-$work/install}

option_sets=(
  ""
  "--exists"
  "--json --exists"
  "--with-map --with-txt --no-bsp"
  "--no-sky --no-sounds --no-textures"
  "--extended --why --exists"
  "--extended --json --why --exists"
  "--extended --game mymod --with-map --why"
)
if $standard_only; then
  standard_sets=()
  for options in "${option_sets[@]}"; do
    case $options in *--extended*) ;; *) standard_sets+=("$options") ;; esac
  done
  option_sets=("${standard_sets[@]}")
fi

runs=0
differ=0
compare() { # DIR MAP...
  local dir=$1
  shift
  for options in "${option_sets[@]}"; do
    for build in old new; do
      local cli=$old
      [ "$build" = new ] && cli=$new
      # shellcheck disable=SC2086
      (cd "$work/run" && "$cli" scan --install "$install" --maps "$dir" \
        --stock "$repo/data" $options "$@" >"$work/$build.out" 2>"$work/$build.err"; \
        echo "exit $?" >>"$work/$build.err") || true
    done
    runs=$((runs + 1))
    if ! cmp -s "$work/old.out" "$work/new.out" || ! cmp -s "$work/old.err" "$work/new.err"; then
      differ=$((differ + 1))
      echo "DIFFERS: $dir $* $options"
      diff "$work/old.out" "$work/new.out" | head -n 10 || true
      diff "$work/old.err" "$work/new.err" | head -n 10 || true
    fi
  done
}

folders=$(find "$repo/tests/fixtures" "$repo/../shared/fixtures/q2" \( -name '*.bsp' -o -name '*.map' \) \
  -printf '%h\n' 2>/dev/null | sort -u)
maps=0
for folder in $folders; do
  names=()
  for map in "$folder"/*.bsp "$folder"/*.map; do
    [ -e "$map" ] || continue
    names+=("$(basename "$map")")
    compare "$folder" "$(basename "$map")"
    maps=$((maps + 1))
  done
  compare "$folder" "${names[@]}"
done
echo "$maps maps, $runs runs compared, $differ differ"
[ "$differ" -eq 0 ]
