#!/usr/bin/env bash
# Builds build-dos/TRUND.EXE, the MS-DOS program (real mode, 386 or later,
# DOS 2.10 or later), and the DOS test tools in build-dos/test-tools/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake --preset dos -S "$top" >/dev/null
cmake --build "$top/build-dos" -j "$(nproc)"
