#!/usr/bin/env bash
# Builds the project and starts the suite's demo host with the policies menu
# open: on the display when there is one; without one, offscreen, saving a
# picture of the menu and printing where it went. Arguments go to tezra-host
# (bash scripts/run.sh --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
host=build/default/bin/tezra-host
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$host" "$@"
fi
picture=$PWD/build/default/tezra-menu.png
echo "run: no display, so the menu is drawn offscreen and saved as a picture:"
QT_QPA_PLATFORM=offscreen exec "$host" --screenshot "$picture" "$@"
