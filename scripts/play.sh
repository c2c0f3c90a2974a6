#!/usr/bin/env bash
# Installs what is needed, builds, and plays the show: in a window where there is a display
# (arguments go to "tarnu play": --fullscreen, --scale N, --vsync, --mute), otherwise offline on
# the virtual clock.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DTARNU_TESTS=OFF -DTARNU_BENCH=OFF
show="build/show"
mkdir -p "$show"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/tarnu play --dir "$show" "$@"
else
  # No display: render the show to a video file (the last line says where it is).
  exec build/tarnu render "$PWD/tarnu.mp4" --dir "$show"
fi
