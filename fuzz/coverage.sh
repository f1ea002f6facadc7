#!/usr/bin/env bash
# Line coverage of the code under test by a corpus: builds the fuzz
# targets with clang's source-based coverage in build-fuzz-coverage/, runs
# each target once over its corpus and prints llvm-cov's report of the
# files that target exercises.
#
#   fuzz/coverage.sh [CORPUS_ROOT]   (default fuzz/corpus; one directory
#                                     per target, named after it)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
corpus_root=$(cd "${1:-$top/fuzz/corpus}" && pwd)
dir="$top/build-fuzz-coverage"
coverage_flags="-fprofile-instr-generate -fcoverage-mapping"

CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRUND_FUZZ=ON \
  -DTRUND_TESTS=OFF -DCMAKE_CXX_FLAGS="$coverage_flags" -DCMAKE_EXE_LINKER_FLAGS="$coverage_flags" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzz_targets >/dev/null

# The sources each target is there to exercise.
declare -A sources=(
  [fuzz_configuration]="src/check/configuration.cpp src/services/byte_source.cpp src/services/input_items.cpp
                        src/services/input_number.cpp src/services/file_input.cpp"
  [fuzz_number_parse]="src/services/number_parse.cpp"
  [fuzz_full_file_name]="src/services/full_file_name.cpp"
  [fuzz_console]="src/services/console.cpp src/services/display_model.cpp src/services/redirected_output.cpp
                  src/services/number_text.cpp"
  [fuzz_key_decoder]="src/services/platform/host/key_sequences.cpp src/services/key_decoding.cpp"
)
for target in fuzz_configuration fuzz_number_parse fuzz_full_file_name fuzz_console fuzz_key_decoder; do
  profile="$dir/$target.profraw"
  LLVM_PROFILE_FILE="$profile" "$dir/fuzz/$target" -runs=0 "$corpus_root/$target" >/dev/null 2>&1
  llvm-profdata-14 merge -sparse "$profile" -o "$dir/$target.profdata"
  echo "== $target ($(find "$corpus_root/$target" -type f | wc -l) inputs)"
  # shellcheck disable=SC2086 # the list of sources is split on purpose
  (cd "$top" && llvm-cov-14 report "$dir/fuzz/$target" -instr-profile="$dir/$target.profdata" ${sources[$target]})
done
