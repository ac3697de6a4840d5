#!/usr/bin/env bash
# Builds the benchmarks in the default preset, runs every one of them and
# prints one Markdown table: what was measured, the figure, the target and
# whether it is met. The figures come from Google Benchmark's JSON (and the
# Qt comparison's own summary), read by bench/figures.py.
#
#   bash bench/run-all.sh [BUILD_FOLDER]
#
# With no folder it configures and builds the default preset (build/default);
# a folder already configured is built and used as it is. KOBLIB's
# PostgreSQL figures run beside a throwaway server
# (suite/koblib/tests/pg/start-server.sh); the Qt comparison runs offscreen,
# and on Xvfb too when it is installed. About ten minutes on 15 cores.
# Not run by CI: the figures need a quiet machine, and a busy one gives
# slower ones.
#
# Environment: QT_ROUNDS (6) and QT_IDLE_ROUNDS (2) processes per side and
# platform for the Qt comparison (its first opens take FIRST_ROUNDS more,
# see bench/qt/run.sh), KOBLIB_BENCH_LOAD_SECONDS (30) for the
# 64 clients' load, RESULTS=FOLDER to keep the JSON and the logs (a
# temporary folder, removed afterwards, by default).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
command -v python3 >/dev/null || { echo "run-all: python3 is needed for the table" >&2; exit 1; }

bash scripts/setup.sh
if (($# == 0)); then
  cmake --preset default >/dev/null
  build=$root/build/default
else
  build=$(cd "$1" 2>/dev/null && pwd) || { echo "run-all: no build folder $1" >&2; exit 1; }
fi
if [[ -n ${RESULTS:-} ]]; then
  mkdir -p "$RESULTS"
  results=$(cd "$RESULTS" && pwd)
else
  results=$(mktemp -d)
  trap 'rm -rf "$results"' EXIT
fi

echo "run-all: building the benchmarks in $build" >&2
if ! cmake --build "$build" --target bench_event_wake bench_module_init bench_menu bench_koblib \
  bench_menu_open bench_help bench_palette bench_palette_open bench_qt_menu bench_qt_bare koblib-admin tezra tree_window_images \
  >"$results/build.log" 2>&1; then
  tail -n 40 "$results/build.log" >&2
  echo "run-all: the build failed" >&2
  exit 1
fi
failed=0

# NAME COMMAND...: runs one benchmark program, its output in NAME.log; a
# failure is said and the table shows that part as not measured.
run() {
  local name=$1
  shift
  echo "run-all: $name" >&2
  if ! "$@" >"$results/$name.log" 2>&1; then
    echo "run-all: $name failed; its output:" >&2
    tail -n 30 "$results/$name.log" >&2
    rm -f "$results/$name.json"
    failed=1
  fi
}
out() { echo "--benchmark_out=$results/$1.json"; }
json=--benchmark_out_format=json
aggregates=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
bin=$build/bin
load_before=$(cut -d' ' -f1 /proc/loadavg)

run event_wake "$bin/bench_event_wake" --benchmark_repetitions=10 \
  --benchmark_report_aggregates_only=true "$(out event_wake)" $json
run module_init "$bin/bench_module_init" "${aggregates[@]}" "$(out module_init)" $json
run menu "$bin/bench_menu" "$(out menu)" $json
run help "$bin/bench_help" "$(out help)" $json
run palette "$bin/bench_palette" "${aggregates[@]}" "$(out palette)" $json
run palette_open "$bin/bench_palette_open" "${aggregates[@]}" "$(out palette_open)" $json

# KOBLIB on a file and on a server, and the menu opened on either, each
# program beside a throwaway server of its own. Without a server the
# PostgreSQL cases skip, saying so.
server=(suite/koblib/tests/pg/start-server.sh)
if ! "${server[@]}" true >"$results/server.log" 2>&1; then
  echo "run-all: no PostgreSQL server could be started; its figures are skipped:" >&2
  cat "$results/server.log" >&2
  server=()
  failed=1
fi
run koblib "${server[@]}" "$bin/bench_koblib" --benchmark_filter=-PgLoad64\|PgFailover \
  "${aggregates[@]}" "$(out koblib)" $json
run koblib_load "${server[@]}" "$bin/bench_koblib" --benchmark_filter=PgLoad64 \
  "$(out koblib_load)" $json
# Once per pair of servers: the standby promoted cannot be promoted again.
run koblib_failover "${server[@]}" "$bin/bench_koblib" --benchmark_filter=PgFailover \
  "$(out koblib_failover)" $json
run menu_open "${server[@]}" "$bin/bench_menu_open" "${aggregates[@]}" "$(out menu_open)" $json

platforms=offscreen
if command -v Xvfb >/dev/null; then
  platforms="offscreen xvfb"
else
  echo "run-all: Xvfb is not installed; the Qt comparison runs offscreen only" >&2
fi
run qt env ROUNDS="${QT_ROUNDS:-6}" IDLE_ROUNDS="${QT_IDLE_ROUNDS:-2}" PLATFORMS="$platforms" \
  SUMMARY="$results/qt.json" bash bench/qt/run.sh "$build"

echo "run-all: done" >&2
echo
python3 bench/figures.py "$results" --cores "$(nproc)" --date "$(date -u +%Y-%m-%d)" \
  --load "$load_before" "$(cut -d' ' -f1 /proc/loadavg)"
exit $failed
