#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over every C++ file of the project, with the
# clang preset's compile database, and fails on any finding. Optional
# arguments: path patterns to check only those files (e.g. platform/qt/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
[[ -f build/clang/compile_commands.json ]] || cmake --preset clang >/dev/null
# The generated headers (the precompiled ones among them) must be there.
cmake --build --preset clang
if (($#)); then
  files=$(printf '%s|' "$@")
  files="^$root/(${files%|})"
else
  files="^$root/(platform|suite|tezra|host|tests|testsupport|bench|fuzz|stress)/"
fi
run-clang-tidy-14 -p build/clang -j "$(nproc)" -quiet "$files"
