#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when missing.
set -euo pipefail
source "$(dirname "$0")/install-missing.sh"

install_missing setup cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev \
  libsqlite3-dev sqlite3 libpq-dev postgresql clang-14 libclang-rt-14-dev clang-format \
  clang-tidy-14 gcovr
# The desktop tests: a real window manager, the X tools that work and read
# the screen, and the screen reader's side of accessibility.
install_missing desktop openbox xdotool x11-utils imagemagick dbus at-spi2-core python3-pyatspi
# The manual pages, the Debian package and the check of the pkg-config file.
install_missing packaging help2man dpkg-dev file pkgconf

bash "$(dirname "$0")/../platform/qt/install-deps.sh"
