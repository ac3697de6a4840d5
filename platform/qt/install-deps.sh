#!/usr/bin/env bash
# Installs what the Qt backend builds and runs with, when missing: Qt 6
# Widgets, the two font families that stand in for the layouts' Windows fonts,
# and a virtual X server for running on a display without a screen.
set -euo pipefail

packages=(qt6-base-dev fonts-liberation fonts-dejavu-core xvfb)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "qt: installing ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
