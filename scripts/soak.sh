#!/usr/bin/env bash
# A soak of the player: plays the show twice over on the real clock in a window under Xvfb (music
# on SDL's dummy audio driver) with --watch --repeat, while the script is saved again and again
# (and, every tenth time, the archive), and samples the player's resident memory, open file
# descriptors and CPU time. It fails when memory grows more than 2 MB after the first pass, when
# descriptors grow, when a save did not reload, or when the player did not end cleanly on Escape.
#   scripts/soak.sh [TARNU] [SHOW_DIR] [SAVES]   (defaults: build/tarnu build/show 1100)
# Needs xvfb-run and xdotool (scripts/setup.sh installs them). Takes two runs of the show, about
# eleven minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${TARNU_SOAK_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env TARNU_SOAK_DISPLAY=1 "$0" "$@"
fi

tarnu=$(realpath "${1:-build/tarnu}")
source_show=$(realpath "${2:-build/show}")
saves=${3:-1100}
passes=2
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$source_show"/tarnu.plg "$source_show"/tarnu.dat "$source_show"/tarnu.mp3 "$work"/
if [ -f "$source_show/tarnu.show" ]; then cp "$source_show/tarnu.show" "$work"/; fi
cp "$work/tarnu.plg" "$work/original.plg"

show_seconds=$("$tarnu" render --dir "$work" --fps 10 2>&1 >/dev/null | sed -n 's/.* frames, \([0-9.]*\) s of show.*/\1/p')
total=$(awk -v s="$show_seconds" -v p="$passes" 'BEGIN {print s * p}')
interval=$(awk -v t="$total" -v n="$saves" 'BEGIN {printf "%.3f", (t - 10) / n}')
echo "soak: the show is $show_seconds s; $passes passes, $saves saves every $interval s"

(cd "$work" && SDL_AUDIODRIVER=dummy exec "$tarnu" play --watch --repeat) >"$work/stdout" 2>"$work/stderr" &
pid=$!
sleep 3  # start-up

ticks=$(getconf CLK_TCK)
sample() {  # seconds since the start, resident kB, descriptors, CPU ticks
  local rss fds cpu
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
  cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  echo "$(($(date +%s) - started)) $rss $fds $cpu"
}

started=$(date +%s)
samples="$work/samples"
: >"$samples"
next_sample=0
for ((n = 1; n <= saves; n++)); do
  if ((n % 10 == 0)); then
    cp "$work/tarnu.dat" "$work/tarnu.dat.new" && mv "$work/tarnu.dat.new" "$work/tarnu.dat"  # saved aside, moved in
  elif ((n % 2 == 0)); then
    { cat "$work/original.plg"; echo "# soak $n"; } >"$work/tarnu.plg.new" && mv "$work/tarnu.plg.new" "$work/tarnu.plg"
  else
    { cat "$work/original.plg"; echo "# soak $n"; } >"$work/tarnu.plg"  # written in place
  fi
  sleep "$interval"
  if (($(date +%s) - started >= next_sample)); then
    kill -0 "$pid" 2>/dev/null || break
    sample >>"$samples"
    next_sample=$((next_sample + 5))
  fi
done
sleep 10
sample >>"$samples"

window=$(xdotool search --onlyvisible --name . 2>/dev/null | head -n 1 || true)
[ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
status=0
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "soak: the player did not end on Escape"
  status=1
fi
wait "$pid" || { echo "soak: the player ended with status $?"; status=1; }

reloads=$(grep -c '^tarnu: reloaded$' "$work/stderr" || true)
errors=$(grep -v '^tarnu: reloaded$' "$work/stderr" | head -n 5 || true)
awk -v first="$show_seconds" -v ticks="$ticks" -v saves="$saves" -v reloads="$reloads" '
  { t[NR] = $1; rss[NR] = $2; fds[NR] = $3; cpu[NR] = $4 }
  END {
    for (i = 1; i <= NR; i++) if (t[i] >= first) { base = i; break }
    if (!base) base = NR
    most = 0
    for (i = base; i <= NR; i++) if (rss[i] - rss[base] > most) most = rss[i] - rss[base]
    printf "soak: %d samples over %d s\n", NR, t[NR]
    printf "soak: resident memory %d kB at the start, %d kB after the first pass, %d kB at the end, at most %d kB above the first pass\n", rss[1], rss[base], rss[NR], most
    printf "soak: open descriptors %d at the start, %d after the first pass, %d at the end\n", fds[1], fds[base], fds[NR]
    printf "soak: CPU %.1f %% of a core on average\n", 100 * (cpu[NR] - cpu[1]) / ticks / (t[NR] - t[1])
    printf "soak: %d saves, %d reloads\n", saves, reloads
    bad = 0
    if (most > 2048) { print "soak: memory grew more than 2 MB after the first pass"; bad = 1 }
    if (fds[NR] > fds[base]) { print "soak: descriptors grew"; bad = 1 }
    if (reloads != saves) { print "soak: not every save reloaded"; bad = 1 }
    exit bad
  }' "$samples" || status=1
[ -n "$errors" ] && echo "soak: the player said: $errors"
exit $status
