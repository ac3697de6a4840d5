#!/usr/bin/env bash
# Installs what the Qt backend builds and runs with, when missing: Qt 6
# Widgets, the two font families that stand in for the layouts' Windows fonts,
# and a virtual X server for running on a display without a screen.
set -euo pipefail
source "$(dirname "$0")/../../scripts/install-missing.sh"

install_missing qt qt6-base-dev fonts-liberation fonts-dejavu-core xvfb
