#!/usr/bin/env bash
# Every benchmark, run by hand (a few minutes; half an hour with the 1 GiB
# log), side by side and interleaved:
#
#     bench/run-benchmarks.sh [--sizes 16,256,1024] [--build DIR] [--no-build]
#                             [--work DIR] [--quick]
#
#  1. trund's report run against bench/floor.c linked statically
#     (gcc -O2 -static): wall time, system calls, peak memory;
#  2. the whole archive outcome (trund -> command -> pkzip -> del) against
#     `zip -q A F && rm F` and pigz -6, also on one processor (taskset), on
#     a 6 KB log and on application logs of the sizes given, with the time
#     per MiB between the sizes; the report run on the same logs;
#     On the logs also gzip -6 (logrotate's compression), zstd -3 and xz -1;
#  3. the archiver alone against zip -q, pigz -6 and the deflate floor
#     (bench/deflate_floor.c) on the same logs, on one processor and on all
#     (bench/pkzip_vs_zip.py);
#  4. number text and number reading against the C library (number_bench,
#     Google Benchmark; left out by --quick, and when libbenchmark-dev is
#     missing).
# Every program runs with the same short PATH (Debian's default) and with
# its own XDG_RUNTIME_DIR, so that neither the caller's PATH nor the
# archive records of other sessions on a shared machine are timed.
# The logs and every file written go to --work (default /dev/shm/trund-bench,
# tmpfs, so that no disk is timed); it needs about three times the largest
# log. --build (default build-release) is configured as a Release build and
# built unless --no-build. --quick: tiny logs and few rounds, only to see
# that everything runs (targets are not checked). Environment: RUNS
# (default 2000 report runs), SMALL_ROUNDS (200), ROUNDS (3 per size).
# Exits 1 when a target is missed.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-release
work=/dev/shm/trund-bench
sizes=16,256,1024
configure=yes
quick=no
while [ $# -gt 0 ]; do
  case $1 in
    --sizes) sizes=$2; shift ;;
    --build) build=$2; shift ;;
    --work) work=$2; shift ;;
    --no-build) configure=no ;;
    --quick) quick=yes ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
runs=${RUNS:-2000}
small_rounds=${SMALL_ROUNDS:-200}
rounds=${ROUNDS:-3}
targets=()
if [ "$quick" = yes ]; then
  sizes=1,2 runs=20 small_rounds=3 rounds=1 targets=(--no-targets)
fi
build=$(realpath -m "$build")
work=$(realpath -m "$work")

for tool in zip gcc python3 lscpu; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/install-deps.sh)" >&2; exit 2; }
done
if [ "$configure" = yes ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$(nproc)" --target trund command pkzip >/dev/null
fi
mkdir -p "$work"
largest=$(tr ',' '\n' <<<"$sizes" | sort -n | tail -1)
free_mib=$(( $(df --output=avail -k "$work" | tail -1) / 1024 ))
if [ "$free_mib" -lt $((largest * 3 + 64)) ]; then
  echo "$work has $free_mib MiB free; the $largest MiB log needs $((largest * 3 + 64)): use --sizes" >&2
  exit 2
fi
gcc -O2 -static -Wall -Wextra -o "$work/floor" "$top/bench/floor.c"
gcc -O2 -Wall -Wextra -o "$work/measure_runs" "$top/bench/measure_runs.c"
gcc -O2 -Wall -Wextra -o "$work/deflate_floor" "$top/bench/deflate_floor.c" -l:libdeflate.a -lpthread
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
peers=(--peers)
[ "$quick" = yes ] && peers=()

echo "machine: $(nproc) processors, $(lscpu | sed -n 's/^Model name: *//p') (lscpu), $(lscpu | sed -n 's/^Hypervisor vendor: *//p') guest, $(free -g | awk '/^Mem:/ {print $2}') GiB, $(uname -sr)"
echo "tools: $(gcc --version | head -1); zip $(zip -v | sed -n 's/^This is Zip \([^ ]*\).*/\1/p'); $(pigz --version 2>&1); $(zstd --version 2>/dev/null | head -1); $(xz --version 2>/dev/null | head -1); $(gzip --version | head -1)"
echo "started $(date -u '+%Y-%m-%d %H:%M UTC'), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
missed=0

echo
echo "== Report run against the static floor =="
python3 -B "$top/bench/whole_process.py" --trund "$build/bin/trund" --floor "$work/floor" \
  --measure "$work/measure_runs" --runs "$runs" --work "$work" "${targets[@]}" || missed=1

echo
echo "== Archive outcome, small and growing logs =="
python3 -B "$top/bench/archive_outcome.py" --build "$build" --work "$work" --measure "$work/measure_runs" \
  --sizes-mib "$sizes" --small-rounds "$small_rounds" --rounds "$rounds" "${peers[@]}" "${targets[@]}" || missed=1

echo
echo "== The archiver alone, on one processor and on all =="
python3 -B "$top/bench/pkzip_vs_zip.py" --build "$build" --floor "$work/deflate_floor" --sizes-mib "$sizes" \
  --processors 1,all --runs "$rounds" \
  --work "$work" "${targets[@]}" || missed=1

if [ "$quick" = no ]; then
  echo
  echo "== Number text and number reading =="
  if cmake -S "$top" -B "$build" -DTRUND_BENCH=ON >/dev/null 2>&1 &&
     cmake --build "$build" -j "$(nproc)" --target number_bench >/dev/null; then
    "$build/bin/number_bench" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true
  else
    echo "number_bench not built (libbenchmark-dev is needed)"
  fi
fi

echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "finished $(date -u '+%Y-%m-%d %H:%M UTC')"
exit "$missed"
