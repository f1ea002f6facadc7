#!/usr/bin/env bash
# Builds trund and runs it on the example directory: a 1234-byte watched
# file against a limit of 5000 gives the report outcome.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
echo "== checking build dependencies"
"$top/scripts/install-deps.sh"
echo "== building trund in $top/build (the first build takes a minute)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$(nproc)"
echo "== running build/bin/trund in $top/example (trund.cfg: limit 5000, watched file CALLS.LOG)"
cd "$top/example"
exec "$top/build/bin/trund"
