#!/usr/bin/env bash
# Packing benchmark: `tolvex-cli pack` of a generated package of textures, TGA sky faces, WAV
# sounds and PNG pictures (about 100 MB, 454 files), and of ten copies of it (about 1 GB, hard
# links), against `zip -9 -r` and `7z a -tzip -mx=9 -mmt` on the same files in the same run, from
# a warm page cache. Time is the best of 3 runs, memory the largest peak. One line per package.
# Targets: at most 0.25x of zip -9's time at at most 1.01x its size; peak memory at most 256 MB.
# Usage: bench/pack.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-${TOLVEX_BUILD_DIR:-build}}")
cli="$build_dir/bin/tolvex-cli"
[ -x "$cli" ] || { echo "build tolvex-cli first: $cli" >&2; exit 1; }
for tool in zip 7z unzip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Both packages are laid out as installs, PACKAGE/baseq2/..., with an include list of their files.
python3 bench/pack_make_files.py "$work/small" >"$work/small.dil"
mkdir -p "$work/large/baseq2"
: >"$work/large.dil"
for copy in 0 1 2 3 4 5 6 7 8 9; do
  for kind in textures env sound pics; do
    mkdir -p "$work/large/baseq2/$kind"
    cp -al "$work/small/baseq2/$kind" "$work/large/baseq2/$kind/copy$copy"
  done
  sed "s|^/baseq2/\([a-z]*\)/|/baseq2/\1/copy$copy/|" "$work/small.dil" >>"$work/large.dil"
done

# Runs "$@" in $2 three times writing $1; prints: best seconds, largest peak KB, archive bytes.
measure() {
  local out=$1 dir=$2; shift 2
  local best= peak=0
  for _ in 1 2 3; do
    rm -f "$out"
    (cd "$dir" && /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt") \
      || { cat "$work/err.txt" >&2; exit 1; }
    read -r t m <"$work/time.txt"
    best=$(python3 -c "b='$best'; print($t if not b or $t < float(b) else b)")
    [ "$m" -gt "$peak" ] && peak=$m
  done
  echo "$best $peak $(stat -c %s "$out")"
}

for package in small large; do
  dir="$work/$package"
  files=$(wc -l <"$work/$package.dil")
  megabytes=$(find "$dir" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1048576) }')
  find "$dir" -type f -exec cat {} + >/dev/null # warm the page cache
  ours=$(measure "$work/ours.zip" "$work" "$cli" pack --install "$dir" --maps "$dir" \
    --include-list "$package.dil" -o ours.zip)
  unzip -tq "$work/ours.zip" >/dev/null && 7z t "$work/ours.zip" >/dev/null \
    || { echo "our archive does not test clean" >&2; exit 1; }
  infozip=$(measure "$work/infozip.zip" "$dir" zip -9 -r -q -D ../infozip.zip baseq2)
  sevenzip=$(measure "$work/7z.zip" "$dir" 7z a -tzip -mx=9 -mmt -bd ../7z.zip baseq2)
  python3 - "$megabytes" "$files" "$ours" "$infozip" "$sevenzip" <<'EOF'
import sys
megabytes, files = sys.argv[1], sys.argv[2]
(t, m, s), (tz, _, sz), (t7, _, s7) = (map(float, a.split()) for a in sys.argv[3:6])
print(f"pack {megabytes} MB ({files} files): tolvex-cli {t:.2f} s, {int(s):,} bytes, peak {m / 1024:.0f} MB; "
      f"zip -9 {tz:.2f} s, {int(sz):,} bytes; 7z -mx=9 -mmt {t7:.2f} s, {int(s7):,} bytes; "
      f"ours / zip -9: time {t / tz:.2f}x, size {s / sz:.4f}x")
EOF
done
