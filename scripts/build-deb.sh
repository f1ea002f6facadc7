#!/usr/bin/env bash
# Builds the Debian package trund_VERSION_ARCH.deb in build-deb/. trund is
# linked dynamically there, so that Debian's updates of the C and C++
# libraries reach it (a static trund starts faster, see docs/benchmarks.md).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-deb"
"$top/scripts/install-deps.sh"
echo "== building trund in $dir"
cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTRUND_STATIC=OFF -DTRUND_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"
echo "== packing"
(cd "$dir" && cpack -G DEB)
ls "$dir"/trund_*.deb
