#!/usr/bin/env bash
# Draws docs/palette.png: the suite's frame on a virtual screen (Xvfb, with
# openbox), the palette opened with Ctrl+Shift+P over the policies menu and
# "de" typed in it, in a home of its own with KOBLIB's demo store. The
# picture is the frame's part of the screen. Arguments go to tezra-host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tezra-host >/dev/null
picture=$PWD/docs/palette.png
home=$(mktemp -d)
pids=()
cleanup() {
  # The host first, the X server last.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
Xvfb -displayfd 3 -screen 0 1280x1024x24 3>"$home/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [[ -s $home/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$home/display") QT_QPA_PLATFORM=xcb
openbox --sm-disable 2>/dev/null &
pids+=($!)
sleep 1
build/default/bin/tezra-host "$@" &
pids+=($!)
xdotool search --sync --onlyvisible --name '^Politicas$' >/dev/null
sleep 1
xdotool key --clearmodifiers ctrl+shift+p
xdotool search --sync --onlyvisible --name '^Ir a procedimiento$' >/dev/null
xdotool type --delay 40 de
sleep 1
frame=$(xdotool search --onlyvisible --name '^TEZRA - Suite$')
info=$(xwininfo -id "$frame")
field() { awk -F: -v label="$1" '$1 ~ label { gsub(/ /, "", $2); print $2 }' <<<"$info"; }
import -window root \
  -crop "$(field Width)x$(field Height)+$(field 'Absolute upper-left X')+$(field 'Absolute upper-left Y')" \
  +repage "$picture"
echo "$picture"
