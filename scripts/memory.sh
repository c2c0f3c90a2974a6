#!/usr/bin/env bash
# Prints the resident memory of a whole offline render after each scene of the show, to see that it
# stays flat: scripts/memory.sh [TARNU] [SHOW_DIR] [FPS]   (defaults: build/tarnu build/show 10)
set -euo pipefail
tarnu=${1:-build/tarnu}
show=${2:-build/show}
fps=${3:-10}
fifo=$(mktemp -u)
mkfifo "$fifo"
trap 'rm -f "$fifo"' EXIT
# Line-buffered, so that each trace line arrives while the render goes on.
stdbuf -oL "$tarnu" render --dir "$show" --fps "$fps" --trace >"$fifo" &
pid=$!
scene=1
while read -r _ _ event key; do
  case $event in
    scene | end)
      # The program may have ended by the last line.
      if usage=$(awk '/^VmRSS/ {rss = $2} /^VmHWM/ {peak = $2} END {print rss " kB resident, peak " peak " kB"}' \
        "/proc/$pid/status" 2>/dev/null); then
        printf "after scene %s: %s\n" "$scene" "$usage"
      fi
      scene=$key
      ;;
  esac
done <"$fifo"
wait "$pid"
