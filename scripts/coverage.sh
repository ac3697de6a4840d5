#!/usr/bin/env bash
# Builds the coverage preset, runs every test in it and prints the line and
# branch coverage of the production code, one line per folder, then the
# whole. Tests, test support, benchmarks, fuzz and stress programs are not
# counted. The per-file report is left in build/coverage/coverage.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset coverage >/dev/null
cmake --build --preset coverage
# Counters from an earlier run would be added to this one's.
find build/coverage -name '*.gcda' -delete
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
suite/koblib/tests/pg/start-server.sh ctest --preset coverage || echo "coverage: some tests failed; the figures are of what ran" >&2
excluded=(--exclude '.*/tests/.*' --exclude '.*/testing/.*' --exclude 'bench/' --exclude 'fuzz/'
  --exclude 'stress/' --exclude 'testsupport/' --exclude 'tests/' --exclude 'build/' --exclude '.*/tools/.*')
gcovr --root . --object-directory build/coverage "${excluded[@]}" --exclude-throw-branches \
  --exclude-unreachable-branches --txt build/coverage/coverage.txt \
  --json-summary build/coverage/summary.json -j "$(nproc)"
python3 - build/coverage/summary.json <<'PY'
import json, sys
from collections import defaultdict

# Folders two levels down (platform/runtime, suite/koblib, tezra/menutree).
files = json.load(open(sys.argv[1]))["files"]
totals = defaultdict(lambda: [0, 0, 0, 0])
for f in files:
    parts = f["filename"].split("/")
    folder = "/".join(parts[:2]) if len(parts) > 2 else parts[0]
    for key in (folder, "all"):
        t = totals[key]
        t[0] += f["line_covered"]; t[1] += f["line_total"]
        t[2] += f["branch_covered"]; t[3] += f["branch_total"]

def percent(done, total):
    return f"{100.0 * done / total:5.1f}%" if total else "    -"

print(f"{'folder':24} {'lines':>18} {'branches':>18}")
for folder in sorted(totals, key=lambda k: (k == "all", k)):
    l, lt, b, bt = totals[folder]
    print(f"{folder:24} {percent(l, lt)} {l:5}/{lt:<5} {percent(b, bt)} {b:5}/{bt:<5}")
PY
