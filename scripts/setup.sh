#!/usr/bin/env bash
# Installs the Debian packages Tolvex needs to build, run and test. Does nothing when all are present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang-format python3
  qt6-base-dev qt6-multimedia-dev qt6-image-formats-plugins libqt6svg6
  libzip-dev zlib1g-dev
  g++-mingw-w64-x86-64
  unzip zip p7zip-full icoutils wine wine64 xvfb xauth x11-utils
  clang libclang-rt-14-dev
  desktop-file-utils appstream dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
