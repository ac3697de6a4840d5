#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds (default 30) and prints one line
# per target with its executions; exits non-zero when any target crashed,
# hung or broke a property. `fuzz/run.sh 600` is the long run.
#
# The targets come from the clang preset's build (build/clang), the one that
# the tests and clang-tidy use as well; it is configured first when needed.
# TEZRA_FUZZ_BUILD names another build configured with TEZRA_FUZZ=ON (clang,
# CC=clang-14 CXX=clang++-14). Targets run side by side,
# as many at a time as there are cores (TEZRA_FUZZ_JOBS). New inputs go to
# the build folder's corpus, never into the seeds under fuzz/corpus/; a
# crashing input and the target's log stay in <build>/fuzz-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-30}
[[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]] || { echo "usage: fuzz/run.sh [SECONDS]" >&2; exit 2; }
build=${TEZRA_FUZZ_BUILD:-build/clang}
[[ $build = /* ]] || build=$root/$build
targets=(fuzz_texts fuzz_search fuzz_control_security fuzz_help_generator fuzz_ini
  fuzz_security_store fuzz_store_location fuzz_palette_rank)

bash scripts/setup.sh
# libFuzzer comes with clang's runtime libraries.
if ! command -v clang++-14 >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null |
  grep -q "install ok installed"; then
  echo "fuzz: installing clang-14 libclang-rt-14-dev"
  if [[ $(id -u) -ne 0 ]]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang-14 libclang-rt-14-dev
fi

if [[ ! -f $build/build.ninja ]]; then
  if [[ $build == "$root/build/clang" ]]; then
    cmake --preset clang >/dev/null
  else
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEZRA_FUZZ=ON >/dev/null
  fi
fi
cmake --build "$build" --target fuzz_all

# The help generator and the store make each write durable; in memory that
# costs nothing, and a run gets several times the executions.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

out=$build/fuzz-out
mkdir -p "$out"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/.ci/lsan.supp}

# One target: its seeds are read, what it finds is kept in the build folder.
run_target() {
  local target=$1 corpus=$build/fuzz-corpus/$1
  mkdir -p "$corpus"
  rm -f "$out/$target".crash-* "$out/$target".timeout-* "$out/$target".leak-*
  "$build/bin/$target" "$corpus" "$root/fuzz/corpus/$target" -max_total_time="$seconds" \
    -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$out/$target." \
    >"$out/$target.log" 2>&1
}

jobs=${TEZRA_FUZZ_JOBS:-$(nproc)}
((jobs >= 1)) || jobs=1
declare -A status
running=()
for target in "${targets[@]}"; do
  run_target "$target" &
  running+=("$!:$target")
  if ((${#running[@]} >= jobs)); then
    entry=${running[0]}
    running=("${running[@]:1}")
    if wait "${entry%%:*}"; then status[${entry#*:}]=0; else status[${entry#*:}]=$?; fi
  fi
done
for entry in "${running[@]}"; do
  if wait "${entry%%:*}"; then status[${entry#*:}]=0; else status[${entry#*:}]=$?; fi
done

failed=0
for target in "${targets[@]}"; do
  log=$out/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [[ ${status[$target]} -eq 0 ]]; then
    echo "$target: ${runs:-0} executions in ${seconds} s, no crash"
  else
    failed=1
    saved=$(ls "$out/$target".* 2>/dev/null | grep -v '\.log$' | head -n 1 || true)
    echo "$target: FAILED (exit ${status[$target]}) after ${runs:-?} executions; input: ${saved:-none}; log: $log"
    grep -E '^(broken:|==[0-9]+==ERROR|SUMMARY)' "$log" | head -n 5 | sed 's/^/  /'
  fi
done
exit $failed
