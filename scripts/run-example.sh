#!/usr/bin/env bash
# Builds trund and its two stand-ins (nothing else) and runs trund on the
# example directory: a 1234-byte watched file against a limit of 5000
# gives the report outcome. What that was, and what to try next, is said
# after the run: on a terminal trund clears the screen first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
echo "== checking build dependencies"
"$top/scripts/install-deps.sh"
echo "== building trund in $top/build (the first build takes a minute)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$(nproc)" --target trund command pkzip
echo "== running build/bin/trund in $top/example (trund.cfg: limit 5000, watched file CALLS.LOG)"
(cd "$top/example" && "$top/build/bin/trund")
bin=$top/build/bin
libexec=$top/build/libexec/trund
cat <<TEXT

== what happened
"Check  1234  against  5000" is the report: CALLS.LOG is 1234 bytes, not
larger than the limit of 5000 on line 1 of example/trund.cfg, so trund
archived nothing. The exit status is 0, as in every outcome.

== what to try next (in a copy, so that the example stays as it is; its
directory's name fits 8.3, as every directory on the way must)
Over the limit: a limit of 1000 has pkzip add CALLS.LOG to an archive in
ARC named after the clock (month, hour, minutes), and then deletes it:
  copy=\$(mktemp -d /tmp/trundXXX) && cp -r "$top/example/." "\$copy" && cd "\$copy"
  sed -i '1s/5000/1000/' trund.cfg && $bin/trund
The archive, with the host file's name in the entry's comment:
  unzip -v ARC/*.ZIP
The DOS name of each file beside its host name, as trund resolves them:
  $libexec/command '/C dir'
  $libexec/command '/C dir ARC'
More: README.md (Troubleshooting), man -l $top/man/man1/trund.1
TEXT
