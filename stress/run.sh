#!/usr/bin/env bash
# Runs the stress and soak tests (CTest label "stress"). `stress/run.sh` uses
# CI's counts (1,000,000 events, 100 cycles); `stress/run.sh full` the full
# ones (10,000,000 events, 1,000 open/close and load/unload cycles). A second
# argument picks the preset: default, asan (the leak checker runs at each
# program's exit) or tsan. The security store's fault cases run at the same
# counts either way; those that stop a PostgreSQL server start their own
# (PostgreSQL must be installed: scripts/setup.sh does it).
set -euo pipefail
cd "$(dirname "$0")/.."
counts=${1:-ci}
preset=${2:-default}
case $counts in
  ci) ;;
  full) export TEZRA_STRESS_EVENTS=10000000 TEZRA_STRESS_CYCLES=1000 ;;
  *) echo "usage: stress/run.sh [ci|full] [default|asan|tsan]" >&2; exit 2 ;;
esac
bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -L stress --verbose
