#!/usr/bin/env bash
# A short fuzz run: builds the fuzz targets with clang in build-fuzz/ and
# runs each for a fixed number of executions from its seed corpus (new
# inputs go to a scratch directory; the committed seeds stay as they
# are). Fails on any crash, sanitizer report, leak, hang or broken
# invariant, and keeps the input that caused it in build-fuzz/artifacts/.
#
#   TRUND_FUZZ_RUNS   executions per target (default 20000)
#   TRUND_FUZZ_SEED   the fuzzer's random seed (default 1, so that a run
#                     can be repeated exactly)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${TRUND_FUZZ_RUNS:-20000}
seed=${TRUND_FUZZ_SEED:-1}
dir="$top/build-fuzz"
targets=(fuzz_configuration fuzz_number_parse fuzz_full_file_name fuzz_console fuzz_key_decoder fuzz_zip_directory)

CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRUND_FUZZ=ON -DTRUND_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzz_targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$dir/artifacts"
failed=0
for target in "${targets[@]}"; do
  mkdir "$scratch/$target"
  log="$scratch/$target.log"
  start=$SECONDS
  if "$dir/fuzz/$target" -runs="$runs" -seed="$seed" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/$target-" "$scratch/$target" "$top/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "$target: $runs runs, $(grep -o 'cov: [0-9]*' "$log" | tail -1), $((SECONDS - start)) s"
  else
    echo "$target: FAILED"
    tail -n 40 "$log"
    failed=1
  fi
done
exit "$failed"
