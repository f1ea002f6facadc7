#!/usr/bin/env bash
# Builds trund twice (plain, and with the address and undefined-behaviour
# sanitizers) and runs every test in both builds; then a short fuzz run of
# every fuzz target (built with clang).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
for variant in plain sanitize; do
  dir="$top/build-test-$variant"
  flags=(-DCMAKE_BUILD_TYPE=Debug)
  [ "$variant" = sanitize ] && flags+=(-DTRUND_SANITIZE=ON)
  echo "== $variant build"
  cmake -S "$top" -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
echo "== fuzz (short run)"
"$top/fuzz/run-short.sh"
