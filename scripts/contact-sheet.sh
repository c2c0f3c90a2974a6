#!/usr/bin/env bash
# Makes the contact sheet of the README: one frame of every scene, taken with `tarnu shot` from the
# generated show, as docs/shots/NN-SECTION.png (at the scene's resolution, in its palette).
#   scripts/contact-sheet.sh [BUILD_DIR]      (default: build; configured and built when needed)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
ninja -C "$build" tarnu show >/dev/null

# Section and the scene time of its frame: a moment that shows what the scene is about.
shots=(
  "kolmar.plg 4.7"
  "intro.plg 21"
  "vlak.plg 9"
  "horal.plg 10"
  "panaca.plg 1.9"
  "vlek.plg 12"
  "baletky.plg 9"
  "sachta.plg 14"
  "vytah.plg 9"
  "kino.plg 7.3"
  "outtro.plg 5.6"
)
mkdir -p docs/shots
rm -f docs/shots/*.png
n=0
for shot in "${shots[@]}"; do
  read -r section time <<<"$shot"
  n=$((n + 1))
  out="docs/shots/$(printf '%02d' "$n")-${section%.plg}.png"
  "$build/tarnu" shot "$section" "$out" --time "$time" --dir "$build/show"
  echo "$out"
done
