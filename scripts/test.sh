#!/usr/bin/env bash
# A short fuzz run of every fuzz target (built with clang); then trund
# built twice (plain, and with the address and undefined-behaviour
# sanitizers) and every test run in both builds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
echo "== fuzz (short run)"
"$top/fuzz/run-short.sh"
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
