#!/usr/bin/env bash
# Installs the Debian packages that building, testing and playing tarnu need (skips what is there).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libmpg123-dev zlib1g-dev libpng-dev libmp3lame-dev libpixman-1-dev liblua5.4-dev
  ffmpeg xvfb xauth xdotool
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
