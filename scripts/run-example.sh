#!/usr/bin/env bash
# Builds trund and runs it on the example directory: a 1234-byte watched
# file against a limit of 5000 gives the report outcome.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$(nproc)" >/dev/null
cd "$top/example"
exec "$top/build/bin/trund"
