#!/usr/bin/env bash
# Builds the project and runs every test. Optional arguments: the preset
# (default, asan, tsan, clang or coverage), then anything for ctest, such as
# `-L unit` for the quick tests alone.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# Qt's tests draw offscreen. Debian's Qt is not built with the thread
# sanitizer, so that build leaves out Qt and the tests labelled "qt".
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exclude=()
[[ $preset == tsan ]] && exclude=(--label-exclude qt)
# The security store's tests also run against a throwaway PostgreSQL server.
suite/koblib/tests/pg/start-server.sh ctest --preset "$preset" "${exclude[@]}" "$@"
