#!/usr/bin/env bash
# The Windows build tested under wine: the whole suite cross-built (scripts/build-windows.sh) and
# run through CTest, wine as its emulator, on a display of its own (Xvfb); then the released
# programs end to end, from the portable zip unpacked into a clean folder:
#   - `tolvex-cli.exe scan` and `pack` over a demo install named by Z:\ paths print the same
#     entries as the Linux build's tolvex-cli;
#   - the zip and the --sfx program written on Windows pass `unzip -t`;
#   - tolvex.exe starts and shows "Tolvex v1.0"; a second start ends by itself while the first
#     keeps running; a first instance killed by force leaves its atom, and the next start runs.
# Everything happens in a temporary folder with a wine prefix of its own; only that prefix's
# wine server is ended.
#   TOLVEX_WINDOWS_BUILD_DIR  the Windows build (default build-windows)
#   TOLVEX_BUILD_DIR          the Linux build whose tolvex-cli is compared (default build; its
#                             tolvex-cli is built when missing)
#   TOLVEX_JOBS               parallel build and test jobs (default: the processors)
#   TOLVEX_WINDOWS_TESTS      a CTest regular expression of the tests to run (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=$(realpath -m "${TOLVEX_WINDOWS_BUILD_DIR:-build-windows}")
linux_dir=$(realpath -m "${TOLVEX_BUILD_DIR:-build}")
jobs=${TOLVEX_JOBS:-$(nproc)}

zip=$(realpath "$(TOLVEX_WINDOWS_BUILD_DIR=$build_dir scripts/build-windows.sh)")
if [ ! -x "$linux_dir/bin/tolvex-cli" ]; then
  cmake -S . -B "$linux_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$linux_dir" -j"$jobs" --target tolvex-cli
fi

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No Mono or Gecko download prompts in a fresh prefix. Wine's recycle bin is the trash of the
# home folder the wine server started with: one of ours, not the user's.
export WINEDLLOVERRIDES="mscoree,mshtml=" HOME=$work/home
unset XDG_DATA_HOME
xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and says which.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")

# One server for the whole run: programs start faster, and global atoms outlive a killed
# instance as they do on Windows.
mkdir -p "$WINEPREFIX" "$HOME"
wineserver -p
wineboot -i >/dev/null 2>&1

echo "== the suite under wine"
ctest --test-dir "$build_dir" -j"$jobs" --output-on-failure ${TOLVEX_WINDOWS_TESTS:+-R "$TOLVEX_WINDOWS_TESTS"}

echo "== the released programs end to end"
fail() { echo "FAILED: $*" >&2; exit 1; }
winpath() { winepath -w "$1" 2>/dev/null; }
mkdir -p "$work/release" "$work/out"
unzip -q "$zip" -d "$work/release"
release=$(find "$work/release" -mindepth 1 -maxdepth 1 -type d)
for f in tolvex.exe tolvex-cli.exe ZipSFX.bin Qt6Core.dll platforms/qwindows.dll \
         styles/qwindowsvistastyle.dll imageformats/qico.dll skys.txt palette.txt tolvex.ico \
         README.md LICENSE licenses/VERSIONS.txt licenses/libzip-LICENSE; do
  [ -f "$release/$f" ] || fail "the release lacks $f"
done
cli_exe=$release/tolvex-cli.exe
wine "$cli_exe" demo "$(winpath "$work/demo")" >/dev/null
"$linux_dir/bin/tolvex-cli" demo "$work/demo-linux" >/dev/null
maps=(demo_tower.bsp demo_yard.bsp)
windows_scan=$(cd "$work/out" && wine "$cli_exe" scan --install "$(winpath "$work/demo")" \
  --maps "$(winpath "$work/demo/baseq2/maps")" "${maps[@]}" | tr -d '\r')
linux_scan=$(cd "$work/out" && "$linux_dir/bin/tolvex-cli" scan --install "$work/demo-linux" \
  --maps "$work/demo-linux/baseq2/maps" "${maps[@]}")
[ -n "$windows_scan" ] && [ "$windows_scan" = "$linux_scan" ] ||
  fail "scan: the Windows build printed
$windows_scan
and the Linux build
$linux_scan"
echo "scan: the same $(wc -l <<<"$windows_scan") entries as the Linux build"
# The program directory holds the settings file; the stub and icons come from the release.
(cd "$work/out" && wine "$cli_exe" pack --install "$(winpath "$work/demo")" \
  --maps "$(winpath "$work/demo/baseq2/maps")" -o "$(winpath "$work/out/pack.zip")" "${maps[@]}" \
  2>/dev/null)
(cd "$work/out" && wine "$cli_exe" pack --sfx --install "$(winpath "$work/demo")" \
  --maps "$(winpath "$work/demo/baseq2/maps")" -o "$(winpath "$work/out/sfx.zip")" "${maps[@]}" \
  2>/dev/null)
(cd "$work/out" && "$linux_dir/bin/tolvex-cli" pack --install "$work/demo-linux" \
  --maps "$work/demo-linux/baseq2/maps" -o "$work/out/linux.zip" "${maps[@]}" 2>/dev/null)
for archive in pack.zip sfx.exe; do
  unzip -tq "$work/out/$archive" >/dev/null || fail "unzip -t $archive"
done
[ "$(unzip -Z1 "$work/out/pack.zip")" = "$(unzip -Z1 "$work/out/linux.zip")" ] ||
  fail "pack: the Windows zip holds other entries than the Linux one"
[ "$(unzip -Z1 "$work/out/sfx.exe")" = "$(unzip -Z1 "$work/out/linux.zip")" ] ||
  fail "pack --sfx: the program holds other entries than the Linux zip"
[ ! -e "$work/out/sfx.zip" ] || fail "pack --sfx left the zip beside the program"
echo "pack: the zip and the self-extracting program pass unzip -t, with the Linux build's entries"

# The window program, from a folder with a settings file so that it goes straight to its main
# window.
windows_named() { xwininfo -root -tree 2>/dev/null | grep -c "\"$1\"" || true; }
wait_until() { # seconds, then a command that must succeed
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
main_window_shown() { [ "$(windows_named "Tolvex v1.0")" -ge 1 ]; }
printf '[Path]\r\nGameInstallDir=%s\r\n' "$(winpath "$work/demo")" >"$work/out/tolvex.ini"
(cd "$work/out" && exec wine "$release/tolvex.exe") >/dev/null 2>&1 &
first=$!
wait_until 60 main_window_shown || fail "tolvex.exe showed no window \"Tolvex v1.0\""
(cd "$work/out" && timeout 60 wine "$release/tolvex.exe") >/dev/null 2>&1 ||
  fail "a second tolvex.exe did not end by itself"
kill -0 "$first" 2>/dev/null || fail "the first tolvex.exe ended when the second started"
[ "$(windows_named "Tolvex v1.0")" -eq 1 ] || fail "the second tolvex.exe showed a window"
echo "tolvex.exe: shows \"Tolvex v1.0\"; a second start ended by itself, the first runs on"
wine taskkill /F /IM tolvex.exe >/dev/null 2>&1 || true
wait "$first" 2>/dev/null || true
wait_until 30 sh -c '[ "$(xwininfo -root -tree 2>/dev/null | grep -c "\"Tolvex v1.0\"")" -eq 0 ]' ||
  fail "the killed tolvex.exe kept its window"
(cd "$work/out" && exec wine "$release/tolvex.exe") >/dev/null 2>&1 &
next=$!
wait_until 60 main_window_shown || fail "after a killed instance, tolvex.exe did not start"
kill -0 "$next" 2>/dev/null || fail "after a killed instance, tolvex.exe ended by itself"
wine taskkill /F /IM tolvex.exe >/dev/null 2>&1 || true
wait "$next" 2>/dev/null || true
echo "tolvex.exe: the atom a killed instance left does not block the next start"
echo "Windows: all passed"
