#!/usr/bin/env bash
# Compiles every file of the core (src/check and src/services, without the
# platform realisations and the host's short names) in g++'s 16-bit
# real-mode setting, as the DOS build compiles them, and links nothing.
# Then lists the symbols that the objects need from outside the core: what
# the DOS build's own runtime has to give.
#
#   scripts/check-dos-core.sh [OBJECT_DIR]   (default: a temporary directory)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
flags=(-std=c++20 -m16 -march=i386 -Oz -mregparm=3 -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-asynchronous-unwind-tables -fno-threadsafe-statics -ffunction-sections -mpreferred-stack-boundary=2
  -mincoming-stack-boundary=4
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)
if [ $# -ge 1 ]; then
  out=$1
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
if ! echo '#include <cstdint>' | g++ -m16 -x c++ -fsyntax-only - 2>/dev/null; then
  echo "check-dos-core: g++ cannot compile in its 16-bit mode; install g++-multilib (scripts/install-deps.sh)" >&2
  exit 1
fi
sources=()
for file in "$top"/src/check/*.cpp "$top"/src/services/*.cpp; do
  case "$(basename "$file")" in short_names*) continue ;; esac
  sources+=("$file")
done
failed=0
for file in "${sources[@]}"; do
  object="$out/$(basename "${file%.cpp}").o"
  if ! g++ "${flags[@]}" -I"$top/src" -c "$file" -o "$object"; then
    echo "check-dos-core: ${file#"$top"/} does not compile for DOS" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "check-dos-core: ${#sources[@]} files compile in 16-bit mode"
# Needed by some object and defined by none.
comm -23 <(nm -u "$out"/*.o | awk 'NF == 2 {print $2}' | sort -u) \
  <(nm --defined-only "$out"/*.o | awk 'NF == 3 {print $3}' | sort -u) >"$out/needed.txt"
echo "check-dos-core: symbols the runtime must give:"
c++filt <"$out/needed.txt" | sed 's/^/  /'
