#!/usr/bin/env bash
# Writes what the show looks like into one folder, so that a change that must not alter the
# program's output can be checked: scripts/fingerprint.sh TARNU SHOW_DIR OUT_DIR, then
# diff -r OLD_OUT NEW_OUT. It records the frame fingerprints of the whole show at 10 frames a
# second, the running order's trace, every section's frame at three scene times (PNG and raw
# pixels) and what tarnu check says of the show.
set -euo pipefail
tarnu=$(realpath "$1")
show=$(realpath "$2")
out="$3"
mkdir -p "$out"
out=$(realpath "$out")
"$tarnu" render --dir "$show" --fps 10 --hash >"$out/hash.txt" 2>/dev/null
"$tarnu" render --dir "$show" --trace >"$out/trace.txt" 2>/dev/null
sections=$(sed -n 's/^\([A-Za-z0-9_]*\)\.plg\b.*/\1/p' "$show/tarnu.plg")
for section in $sections; do
  for time in 0 2.5 9.75; do
    "$tarnu" shot "$section" "$out/$section-$time.png" --time "$time" --raw "$out/$section-$time.pgm" \
      --dir "$show" >"$out/$section-$time.txt" 2>&1 || echo "status $?" >>"$out/$section-$time.txt"
  done
done
(cd "$show" && "$tarnu" check >"$out/check.txt" 2>&1 || echo "status $?" >>"$out/check.txt")
echo "$out: $(ls "$out" | wc -l) files"
