#!/usr/bin/env bash
# Whole-process and archive benchmarks, run by hand:
#
#     bench/run-benchmarks.sh [BUILD_DIR]
#
# BUILD_DIR (default build-release) is configured as a Release build and
# trund and the stand-ins are built in it. Then
#  1. trund's report outcome against the floor program (bench/floor.c):
#     median wall time and peak memory of interleaved runs;
#  2. the stand-in archiver against Info-ZIP zip -q and pigz -6 on
#     application logs of ARCHIVE_SIZES_MIB on one processor and on all of
#     them: wall time, archive size, peak memory and time per MiB of
#     interleaved runs.
# Environment: RUNS (default 2000) and ARCHIVE_RUNS (default 3) set the
# repetitions, WORK (default BUILD_DIR/bench-work) where the report's
# files are kept, ARCHIVE_SIZES_MIB (default 16,256,1024) and
# ARCHIVE_PROCESSORS (default 1,all) what the archiver is run on; its
# logs go to /dev/shm.
# Exits 1 when a target is missed.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build-release}")
work=$(realpath -m "${WORK:-$build/bench-work}")
runs=${RUNS:-2000}
archive_runs=${ARCHIVE_RUNS:-3}

command -v zip >/dev/null || { echo "Info-ZIP zip is needed (apt-get install zip)" >&2; exit 2; }
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target trund command pkzip >/dev/null
mkdir -p "$work"
cc -O2 -Wall -Wextra -o "$work/floor" "$top/bench/floor.c"
cc -O2 -Wall -Wextra -o "$work/measure_runs" "$top/bench/measure_runs.c"

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(uname -sr)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
missed=0

echo
echo "== Whole-process run (report outcome) =="
python3 "$top/bench/whole_process.py" --trund "$build/bin/trund" --floor "$work/floor" \
  --measure "$work/measure_runs" --runs "$runs" --work "$work" || missed=1

echo
echo "== Archiving application logs =="
python3 "$top/bench/pkzip_vs_zip.py" --build "$build" --sizes-mib "${ARCHIVE_SIZES_MIB:-16,256,1024}" \
  --processors "${ARCHIVE_PROCESSORS:-1,all}" --runs "$archive_runs" || missed=1

echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$missed"
