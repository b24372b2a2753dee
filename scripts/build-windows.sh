#!/usr/bin/env bash
# Cross-builds Tolvex for Windows (x86-64, Release) into build-windows/ (or
# $TOLVEX_WINDOWS_BUILD_DIR) and writes the portable zip
# build-windows/dist/tolvex-VERSION-windows-x64.zip: tolvex.exe, tolvex-cli.exe, the Qt and GCC
# runtime DLLs and the Qt plugins they load, the data files, the self-extractor stub ZipSFX.bin,
# README.md, LICENSE and the licences of Qt, libzip and zlib, in one folder to unzip anywhere.
# Installs what it needs with apt-get (scripts/setup.sh) and gets the SDK (scripts/winsdk.sh).
# Arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TOLVEX_WINDOWS_BUILD_DIR:-build-windows}
scripts/setup.sh >&2
toolchain=$(scripts/winsdk.sh)
# The emulator runs the tests under wine (scripts/test-windows.sh); building does not use it.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run.sh" \
  "$@" >/dev/null
cmake --build "$build_dir" -j"${TOLVEX_JOBS:-$(nproc)}" >&2
version=$(sed -n 's/^project(Tolvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -rf "$build_dir/dist"
(cd "$build_dir" && cpack -B dist >/dev/null)
rm -rf "$build_dir/dist/_CPack_Packages"
zip=$build_dir/dist/tolvex-$version-windows-x64.zip
[ -f "$zip" ] || { echo "cpack wrote no $zip" >&2; exit 1; }
echo "$zip"
