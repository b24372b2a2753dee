#!/usr/bin/env bash
# Gets the Windows (x86-64) SDK that Tolvex's Windows build links against and prints the path of
# its CMake toolchain file. The SDK is Qt 6.4.2 qtbase (Core, Gui, Widgets, Test, Concurrent,
# Network, Xml; no OpenGL, SQL, D-Bus, printing or tablet input) as DLLs with its plugins, and
# libzip 1.7.3 with zlib as static libraries, all from Debian 12's own source packages, compiled
# by mingw-w64 GCC 12 with the POSIX thread model (std::thread needs it). Its host tools (moc,
# rcc, uic) are Debian's own Qt 6.4.2 ones, so the versions agree.
#
#   scripts/winsdk.sh            # prints .../tolvex-winsdk/mingw-posix.cmake
#
# Where it comes from, first that applies:
#   1. already unpacked or built in $TOLVEX_WINSDK_DIR (default build-winsdk), for the same source;
#   2. the tarball $TOLVEX_WINSDK_TARBALL (default ../shared/winsdk/tolvex-winsdk.tar.xz), unpacked;
#   3. built here from Debian's source packages: about 20 minutes on 8 cores; installs what it
#      needs with apt-get (as root or through sudo) and adds a source entry for Debian's archive
#      when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dest=$(realpath -m "${TOLVEX_WINSDK_DIR:-build-winsdk}")
tarball=$(realpath -m "${TOLVEX_WINSDK_TARBALL:-$root/../shared/winsdk/tolvex-winsdk.tar.xz}")
sdk=$dest/tolvex-winsdk
toolchain=$sdk/mingw-posix.cmake
stamp=$dest/source.txt
jobs=${JOBS:-$(nproc)}

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
}
# What the toolchain file needs on the host whichever way the SDK came.
need_packages g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix qt6-base-dev-tools cmake \
  ninja-build xz-utils

# The source of an SDK: the tarball's size and time, or "debian-source" for one built here.
if [ -f "$tarball" ]; then
  source_id="tarball $(stat -c '%s %Y' "$tarball")"
else
  source_id=debian-source
fi
if [ -f "$toolchain" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$source_id" ]; then
  echo "$toolchain"
  exit 0
fi
rm -rf "$sdk" "$stamp"
mkdir -p "$dest"

if [ "$source_id" != debian-source ]; then
  echo "Unpacking the Windows SDK from $tarball" >&2
  tar -C "$dest" -xJf "$tarball"
  echo "$source_id" >"$stamp"
  echo "$toolchain"
  exit 0
fi

echo "Building the Windows SDK from Debian's source packages (about 20 minutes on 8 cores)" >&2
need_packages qt6-base-dev libz-mingw-w64-dev dpkg-dev
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  # Debian's source packages come from the same archive as its binary ones.
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$(sed -n 's/^URIs: //p' /etc/apt/sources.list.d/debian.sources | head -n1)" |
    "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/tolvex-deb-src.sources >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get source --download-only qt6-base=6.4.2+dfsg-10 libzip=1.7.3-1 >&2
tar xf qt6-base_6.4.2+dfsg.orig.tar.xz
tar xf libzip_1.7.3.orig.tar.xz
mkdir -p "$sdk"
cat >"$toolchain" <<'TOOLCHAIN'
# CMake toolchain for Tolvex's Windows build: mingw-w64 GCC, POSIX threads, this SDK.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR} /usr/x86_64-w64-mingw32)
set(CMAKE_PREFIX_PATH ${CMAKE_CURRENT_LIST_DIR})
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

cmake -S qtbase-everywhere-src-6.4.2 -B build-qt -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$sdk" \
  -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF >&2 # no wintab header in Debian's source; no GL
cmake --build build-qt --parallel "$jobs" >&2
cmake --install build-qt >&2

cp /usr/x86_64-w64-mingw32/lib/libz.a "$sdk/lib/"
cp /usr/x86_64-w64-mingw32/include/zlib.h /usr/x86_64-w64-mingw32/include/zconf.h "$sdk/include/"
cmake -S libzip-1.7.3 -B build-libzip -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$sdk" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
  -DENABLE_WINDOWS_CRYPTO=ON \
  -DZLIB_LIBRARY="$sdk/lib/libz.a" -DZLIB_INCLUDE_DIR="$sdk/include" >&2
cmake --build build-libzip --parallel "$jobs" >&2
cmake --install build-libzip >&2

# A consumer of the static libzip needs zlib too; libzip 1.7.3 leaves that line commented out.
sed -i 's|^#include(CMakeFindDependencyMacro)|include(CMakeFindDependencyMacro)|; s|^#find_dependency(ZLIB::ZLIB)|find_dependency(ZLIB)  # the SDK'"'"'s libzip is static|' \
  "$sdk/lib/cmake/libzip/libzip-config.cmake"
rm -rf "$sdk/doc"

# The GCC runtime DLLs a program built with this toolchain needs beside it.
cp /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll \
  /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll \
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$sdk/bin/"
mkdir -p "$sdk/licenses"
cp -r qtbase-everywhere-src-6.4.2/LICENSES "$sdk/licenses/qt"
cp libzip-1.7.3/LICENSE "$sdk/licenses/libzip-LICENSE"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$sdk/licenses/zlib-copyright"
cat >"$sdk/VERSIONS.txt" <<VERSIONS
Qt qtbase 6.4.2 (Debian source qt6-base 6.4.2+dfsg-10): Core, Gui, Widgets, Network, Test, Concurrent, Xml; no OpenGL, SQL, D-Bus, printing or tablet input. LGPL-3.0 / GPL-3.0 (licenses/qt).
libzip 1.7.3 (Debian source libzip 1.7.3-1), static, deflate only. BSD-3-Clause (licenses/libzip-LICENSE).
zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev) (Debian libz-mingw-w64-dev), static. zlib licence (licenses/zlib-copyright).
mingw-w64 GCC $(x86_64-w64-mingw32-g++-posix -dumpversion) with the POSIX thread model; its runtime DLLs are in bin/.
Built by scripts/winsdk.sh from Debian's source packages.
VERSIONS
echo "$source_id" >"$stamp"
echo "$toolchain"
