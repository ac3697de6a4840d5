#!/usr/bin/env bash
# Builds the project and runs every test. Optional argument: the preset
# (default, asan or tsan).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# Qt's tests draw offscreen. Debian's Qt is not built with the thread
# sanitizer, so that build leaves the tests labelled "qt" out.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exclude=()
[[ $preset == tsan ]] && exclude=(--label-exclude qt)
# The security store's tests also run against a throwaway PostgreSQL server.
suite/koblib/tests/pg/start-server.sh ctest --preset "$preset" "${exclude[@]}"
