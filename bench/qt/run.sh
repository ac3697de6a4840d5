#!/usr/bin/env bash
# Whole-program speed of the Qt front end against a bare Qt program showing
# the same widgets, side by side: both sides alternate, process by process,
# on Qt's offscreen platform and on Xvfb, and one table of medians comes out.
#
# usage: bench/qt/run.sh [BUILD_FOLDER]     (default: build/default)
# It builds nothing: build the default build first. Counts can be set in the
# environment: ROUNDS processes per side and platform (10), the first
# IDLE_ROUNDS of them also measuring idle CPU (5), LATER_OPENS (20) and
# CLICKS (50) per process, IDLE_MS (10000), PLATFORMS ("offscreen xvfb"),
# and FIRST_ROUNDS (30) short processes per side that only open the menu
# once: a first open is one sample per process, and the rounds alone give
# too few for a steady median.
# With SUMMARY=FILE the table's rows are also written to FILE as JSON, for
# bench/run-all.sh.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../../build/default}" 2>/dev/null && pwd) || {
  echo "run.sh: no build folder ${1:-build/default}; build it first" >&2
  exit 1
}
ROUNDS=${ROUNDS:-10}
IDLE_ROUNDS=${IDLE_ROUNDS:-5}
LATER_OPENS=${LATER_OPENS:-20}
CLICKS=${CLICKS:-50}
IDLE_MS=${IDLE_MS:-10000}
FIRST_ROUNDS=${FIRST_ROUNDS:-30}
PLATFORMS=${PLATFORMS:-offscreen xvfb}

for program in bench_qt_menu bench_qt_bare; do
  if [[ ! -x $build/bin/$program ]]; then
    echo "run.sh: $build/bin/$program is missing; build the default build first" >&2
    exit 1
  fi
done
command -v python3 >/dev/null || { echo "run.sh: python3 is needed for the table" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# One process of one side; its figures land in a JSON file named after the
# platform, the side and the round.
measure() {
  local platform=$1 side=$2 round=$3 filter=$4
  local out=$work/results/$platform.$side.$round.json
  local args=(--benchmark_filter="$filter" --benchmark_out="$out" --benchmark_out_format=json
    --later_opens="$LATER_OPENS" --clicks="$CLICKS" --idle_ms="$IDLE_MS")
  [[ $side == menu ]] && args+=(--data="$work/data")
  if ! "$build/bin/bench_qt_$side" "${args[@]}" >"$work/log" 2>&1; then
    echo "run.sh: bench_qt_$side failed on $platform:" >&2
    cat "$work/log" >&2
    exit 1
  fi
  if grep -q '"error_occurred": true' "$out"; then
    echo "run.sh: bench_qt_$side reported an error on $platform:" >&2
    grep '"error_message"' "$out" >&2
    exit 1
  fi
}

mkdir -p "$work/results" "$work/data"
for platform in $PLATFORMS; do
  case $platform in
    offscreen)
      export QT_QPA_PLATFORM=offscreen
      unset DISPLAY
      ;;
    xvfb)
      command -v Xvfb >/dev/null || {
        echo "run.sh: Xvfb is missing (apt-get install xvfb)" >&2
        exit 1
      }
      # -noreset: otherwise the server resets each time its last client
      # leaves, and every process would pay for it.
      Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" \
        2>"$work/xvfb.log" &
      xvfb=$!
      for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
      [[ -s $work/display ]] || { echo "run.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
      export DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb
      ;;
    *)
      echo "run.sh: unknown platform $platform" >&2
      exit 1
      ;;
  esac
  # KOBLIB makes its store on the first open it ever sees; that is a
  # first run of the suite, not a first open in a process, so it happens
  # here, outside the figures.
  [[ -e $work/data/warm ]] || { measure "$platform" menu warm '^FirstOpen/'; touch "$work/data/warm"; }
  rm -f "$work/results/$platform.menu.warm.json"
  for round in $(seq "$ROUNDS"); do
    filter='^(FirstOpen|Memory|LaterOpen|Click)/'
    ((round <= IDLE_ROUNDS)) && filter='.'
    sides=(menu bare)
    ((round % 2 == 0)) && sides=(bare menu)
    for side in "${sides[@]}"; do measure "$platform" "$side" "$round" "$filter"; done
    echo "run.sh: $platform round $round of $ROUNDS done" >&2
  done
  for round in $(seq "$FIRST_ROUNDS"); do
    sides=(menu bare)
    ((round % 2 == 0)) && sides=(bare menu)
    for side in "${sides[@]}"; do measure "$platform" "$side" "first$round" '^FirstOpen/'; done
  done
  echo "run.sh: $platform first opens done" >&2
  if [[ -n $xvfb ]]; then
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    xvfb=
  fi
done

python3 - "$work/results" "$PLATFORMS" <<'PY'
import json, os, statistics, sys
from collections import defaultdict

folder, platforms = sys.argv[1], sys.argv[2].split()
samples = defaultdict(list)  # (platform, side, case, quantity) -> values
for name in sorted(os.listdir(folder)):
    platform, side, _round, _ = name.split(".")
    with open(os.path.join(folder, name)) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            case = b["name"].split("/")[0]
            if case in ("FirstOpen", "LaterOpen", "Click"):
                assert b["time_unit"] == "ms"
                samples[platform, side, case, "ms"].append(b["real_time"])
            elif case == "Memory":
                samples[platform, side, case, "mb"].append(b["rss_mb"])
            else:
                per10 = 10.0 / b["idle_s"]
                samples[platform, side, case, "cpu"].append(b["cpu_ms"] * per10)
                samples[platform, side, case, "wakeups"].append(b["wakeups"] * per10)

def median(platform, side, case, quantity):
    values = samples.get((platform, side, case, quantity))
    return (statistics.median(values), len(values)) if values else (None, 0)

# case, quantity, unit, target text, test(ours, bare)
cases = [
    ("FirstOpen", "ms", "open, first in process (ms)", "<= 1.10x",
     lambda o, b: o <= 1.10 * b),
    ("LaterOpen", "ms", "open, later (ms)", "<= 1.10x, < 16.7 ms",
     lambda o, b: o <= 1.10 * b and o < 16.7),
    ("Click", "ms", "click on a row answered (ms)", "<= 1.5x, < 1 ms",
     lambda o, b: o <= 1.5 * b and o < 1.0),
    ("IdleTree", "cpu", "idle CPU, focus on tree (ms/10 s)", "none: <= 1 ms",
     lambda o, b: o <= 1.0),
    ("IdleTree", "wakeups", "idle wakeups, focus on tree (/10 s)", "<= bare",
     lambda o, b: round(o, 1) <= round(b, 1)),
    ("IdleEntry", "cpu", "idle CPU, focus in entry (ms/10 s)", "<= bare (+10% noise)",
     lambda o, b: o <= 1.10 * b),
    ("Memory", "mb", "resident memory, menu open (MB)", "<= bare + 5 MB",
     lambda o, b: o <= b + 5.0),
]

rows = [("case", "ours", "bare", "ratio", "target", "met")]
summary = []
counts = []
for platform in platforms:
    for case, quantity, label, target, test in cases:
        ours, n_ours = median(platform, "menu", case, quantity)
        bare, n_bare = median(platform, "bare", case, quantity)
        if ours is None or bare is None:
            rows.append((f"{platform}: {label}", "-", "-", "-", target, "not measured"))
            continue
        ratio = f"{ours / bare:.2f}x" if bare else "-"
        digits = 3 if quantity == "ms" and bare < 1 else 2 if quantity != "wakeups" else 1
        rows.append((f"{platform}: {label}", f"{ours:.{digits}f}", f"{bare:.{digits}f}", ratio,
                     target, "yes" if test(ours, bare) else "NO"))
        summary.append({"platform": platform, "case": case, "quantity": quantity, "ours": ours,
                        "bare": bare, "target": target, "met": bool(test(ours, bare))})
        counts.append(f"{platform} {case} {quantity}: {n_ours}/{n_bare}")

widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
for i, r in enumerate(rows):
    print("  ".join(c.ljust(w) if k in (0, 4, 5) else c.rjust(w)
                    for k, (c, w) in enumerate(zip(r, widths))).rstrip())
    if i == 0:
        print("  ".join("-" * w for w in widths))
print("\nmedians; samples ours/bare: " + "; ".join(counts))
if os.environ.get("SUMMARY"):
    with open(os.environ["SUMMARY"], "w") as f:
        json.dump(summary, f, indent=1)
PY
