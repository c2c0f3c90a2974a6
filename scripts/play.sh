#!/usr/bin/env bash
# Installs what is needed, builds, and plays the show: in a window where there is a display
# (arguments go to "tarnu play": --fullscreen, --scale N, --vsync, --mute), otherwise offline on
# the virtual clock.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DTARNU_TESTS=OFF
show="build/show"
mkdir -p "$show"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/tarnu play --dir "$show" "$@"
else
  exec build/tarnu render --dir "$show"
fi
