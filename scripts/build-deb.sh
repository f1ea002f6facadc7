#!/usr/bin/env bash
# Builds the Debian package trund_VERSION_ARCH.deb in build-deb/. trund is
# linked dynamically there, so that Debian's updates of the C and C++
# libraries reach it (a static trund starts faster, see docs/benchmarks.md).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-deb"
"$top/scripts/install-deps.sh"
echo "== building trund in $dir"
# Debian's hardening flags for what the package ships: fortified C library
# calls (the preprocessor's _FORTIFY_SOURCE among the compiler's flags, as
# CMake passes no CPPFLAGS), the stack protector, and relocations made
# read-only and bound at the start (relro, bindnow).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { echo "$(dpkg-buildflags --get "$1") $(dpkg-buildflags --get CPPFLAGS)"; }
cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTRUND_STATIC=OFF -DTRUND_TESTS=OFF \
  -DCMAKE_C_FLAGS="$(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$dir" -j "$(nproc)"
echo "== packing"
(cd "$dir" && cpack -G DEB)
ls "$dir"/trund_*.deb
