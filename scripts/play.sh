#!/usr/bin/env bash
# Installs what is needed, builds, and plays the show: in a window where there is a display,
# otherwise offline on the virtual clock.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DTARNU_TESTS=OFF -DTARNU_BENCH=OFF
show="build/show"
mkdir -p "$show"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/tarnu play --dir "$show"
else
  exec build/tarnu render --dir "$show"
fi
