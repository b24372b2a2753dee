#!/usr/bin/env bash
# Packing benchmark: a generated package of about 100 MB (textures, TGA sky faces, WAV sounds, some
# PNGs; 454 files) packed by `tolvex-cli pack`, by `zip -9 -r` and by `7z a -tzip -mx=9`, in the
# same run on the same files. Prints time (best of 3), size and peak memory of each, and our
# ratios against zip -9. Targets: time within 1.2x of zip -9, size within 1%, memory under 100 MB.
# Usage: bench/pack.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-${TOLVEX_BUILD_DIR:-build}}")
cli="$build_dir/bin/tolvex-cli"
[ -x "$cli" ] || { echo "build tolvex-cli first: $cli" >&2; exit 1; }
for tool in zip 7z /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/pack_make_files.py "$work/q2" >"$work/files.dil"
bytes=$(du -sb "$work/q2" | cut -f1)
echo "package: $(wc -l <"$work/files.dil") files, $((bytes / 1024 / 1024)) MB"
cat "$work"/q2/baseq2/*/* "$work"/q2/baseq2/*/*/* >/dev/null 2>&1 || true # warm the page cache

# Each packer writes into $work/out; runs "$@" three times, keeps the best wall time and the
# largest peak memory. Prints: seconds peak_kb bytes
measure() {
  local out=$1; shift
  local best= peak=0
  for _ in 1 2 3; do
    rm -f "$out"
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" \
      || { cat "$work/err.txt" >&2; exit 1; }
    read -r t m <"$work/time.txt"
    best=$(python3 -c "b='$best'; print($t if not b or $t < float(b) else b)")
    [ "$m" -gt "$peak" ] && peak=$m
  done
  echo "$best $peak $(stat -c %s "$out")"
}

ours=$(cd "$work" && measure "$work/ours.zip" "$cli" pack --install q2 --maps q2/baseq2/maps \
  --include-list files.dil -o ours.zip)
infozip=$(cd "$work/q2" && measure "$work/infozip.zip" zip -9 -r -q -D ../infozip.zip baseq2)
sevenzip=$(cd "$work/q2" && measure "$work/7z.zip" 7z a -tzip -mx=9 -bd ../7z.zip baseq2)

unzip -tq "$work/ours.zip" >/dev/null && 7z t "$work/ours.zip" >/dev/null || { echo "our archive does not test clean" >&2; exit 1; }

python3 - "$ours" "$infozip" "$sevenzip" <<'EOF'
import sys
rows = [("tolvex-cli pack", sys.argv[1]), ("zip -9 -r", sys.argv[2]), ("7z a -tzip -mx=9", sys.argv[3])]
parsed = [(name, *(float(v) for v in values.split())) for name, values in rows]
print(f"{'':18} {'time':>8} {'size':>12} {'peak memory':>12}")
for name, seconds, peak_kb, size in parsed:
    print(f"{name:18} {seconds:7.2f}s {int(size):12,d} {peak_kb / 1024:9.1f} MB")
_, t_ours, m_ours, s_ours = parsed[0]
_, t_zip, _, s_zip = parsed[1]
_, t_7z, _, s_7z = parsed[2]
time_ratio, size_ratio = t_ours / t_zip, s_ours / s_zip
print(f"ours / zip -9: time {time_ratio:.2f}x, size {size_ratio:.4f}x; ours / 7z: time {t_ours / t_7z:.2f}x, size {s_ours / s_7z:.4f}x")
checks = [("time within 1.2x of zip -9", time_ratio <= 1.2), ("size within 1% of zip -9", abs(size_ratio - 1) <= 0.01),
          ("peak memory under 100 MB", m_ours / 1024 < 100)]
for label, ok in checks:
    print(f"  {'met ' if ok else 'MISSED'} {label}")
EOF
