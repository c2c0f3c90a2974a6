#!/usr/bin/env bash
# Plays a show in a real X window and looks at it from outside; run inside an X server (xvfb-run).
#   window_smoke.sh TARNU SHOW_DIR OUT_DIR [play options...]
# Starts "TARNU play" in SHOW_DIR, waits for its window titled "tarnu", writes the window's size
# ("W H") to OUT_DIR/size and its pixels as raw RGB to OUT_DIR/shot.rgb (ffmpeg's x11grab), sends
# Escape (xdotool through XTEST), and writes the program's output and exit status to
# OUT_DIR/output and OUT_DIR/status. A window that never shows up leaves no size file. With
# --live-input the pointer is put on the window's top left corner before the first picture; then A
# is held down for OUT_DIR/shot-key.rgb, and released and the pointer moved to the right edge for
# OUT_DIR/shot-mouse.rgb.
set -u
tarnu=$1 show=$2 out=$3
shift 3

(cd "$show" && exec "$tarnu" play "$@") >"$out/output" 2>&1 &
pid=$!

# xdotool's search dies on a window that vanishes while it looks (SDL opens and closes helper
# windows as it starts), so it is asked again every 0.2 s instead of once with --sync: up to 60 s,
# or until the program has ended.
window=
for _ in $(seq 1 300); do
  window=$(timeout 5 xdotool search --onlyvisible --name '^tarnu$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if [ -n "$window" ]; then
  # Frames follow each other at once; a moment lets the first ones land.
  sleep 1
  # The window found may still be one of SDL's passing helpers that has gone since: its geometry
  # is asked again, on the window found anew, until one answers.
  geometry=
  for _ in $(seq 1 50); do
    geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) && [ -n "$geometry" ] && break
    geometry=
    sleep 0.2
    window=$(timeout 5 xdotool search --onlyvisible --name '^tarnu$' 2>/dev/null | head -n 1)
  done
  eval "$geometry"
  echo "${WIDTH:-0} ${HEIGHT:-0}" >"$out/size"
  grab() {
    ffmpeg -nostdin -loglevel error -f x11grab -draw_mouse 0 -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" \
      -frames:v 1 -f rawvideo -pix_fmt rgb24 -y "$1"
  }
  live=0
  case " $* " in *" --live-input "*) live=1 ;; esac
  if [ "$live" = 1 ]; then
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool mousemove --window "$window" 0 0 && sleep 0.5
  fi
  grab "$out/shot.rgb"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  if [ "$live" = 1 ]; then
    xdotool keydown a && sleep 0.5
    grab "$out/shot-key.rgb"
    xdotool keyup a && xdotool mousemove --window "$window" $((WIDTH - 1)) 0 && sleep 0.5
    grab "$out/shot-mouse.rgb"
  fi
  # Watching, the function keys work: pause, then a screenshot of the paused picture.
  case " $* " in
    *" --watch "*) xdotool key F3 && sleep 0.3 && xdotool key F2 && sleep 0.5 ;;
  esac
  xdotool key Escape
fi

# The show ends on Escape; one that doesn't within 30 s is killed and reported by its signal status.
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
wait "$pid"
echo $? >"$out/status"
