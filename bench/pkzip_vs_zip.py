#!/usr/bin/env python3
"""Wall time and archive size of the stand-in archiver against Info-ZIP
`zip -q` on one large text log.

    python3 bench/pkzip_vs_zip.py --build BUILD_DIR [--size-mib 256] [--runs 3] [--work DIR]

The log is made once in the work directory (a call log with varying
fields) and reused. The two archivers take turns, --runs times each, on a
fresh archive every time and in alternating order; the median wall time
counts, the best is shown beside it.
Prints both and the ratios; exits 1 when the stand-in is slower or larger
than zip."""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path


def make_log(path, size):
    rnd = random.Random(42)
    names = ["ALICE", "BOB", "CAROL", "DAVE", "ERIN", "FRANK", "GRACE", "HEIDI", "IVAN", "JUDY"]
    results = ["ANSWERED", "BUSY", "NO ANSWER", "FAILED", "TRANSFER"]
    written = 0
    number = 0
    with open(path, "wb") as out:
        while written < size:
            lines = []
            for _ in range(10000):
                number += 1
                lines.append("%02d-%02d-1996 %02d:%02d:%02d CALL %07d FROM %s EXT %04d TO 0%09d DUR %5d %s\r\n" % (
                    rnd.randint(1, 12), rnd.randint(1, 28), rnd.randint(0, 23), rnd.randint(0, 59),
                    rnd.randint(0, 59), number, rnd.choice(names), rnd.randint(100, 9999),
                    rnd.randint(0, 999999999), rnd.randint(0, 99999), rnd.choice(results)))
            block = "".join(lines).encode()
            out.write(block)
            written += len(block)
        out.truncate(size)


def timed_run(command, archive, cwd, env):
    """Answers the wall time of one run on a fresh archive and its size."""
    if archive.exists():
        archive.unlink()
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    return elapsed, archive.stat().st_size


def interleaved_runs(archivers, cwd, env, runs):
    """Runs each (command, archive) in turn; answers per archiver the list
    of wall times and the archive size (the same in every run)."""
    times = [[] for _ in archivers]
    sizes = [None for _ in archivers]
    for round_number in range(runs):
        order = range(len(archivers)) if round_number % 2 == 0 else reversed(range(len(archivers)))
        for index in order:
            elapsed, size = timed_run(*archivers[index], cwd, env)
            times[index].append(elapsed)
            if sizes[index] not in (None, size):
                sys.exit("the archive size changed from run to run")
            sizes[index] = size
    return times, sizes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    pkzip = Path(args.build).resolve() / "libexec" / "trund" / "pkzip"
    if shutil.which("zip") is None:
        sys.exit("Info-ZIP zip is not installed")
    work = Path(args.work or Path(args.build).resolve() / "bench-pkzip")
    work.mkdir(parents=True, exist_ok=True)
    log = work / "CALLS.LOG"
    size = args.size_mib * 1024 * 1024
    if not log.exists() or log.stat().st_size != size:
        print("making a %d MiB log in %s" % (args.size_mib, work))
        make_log(log, size)
    env = dict(os.environ, TRUND_DRIVES="C=%s" % work)
    archivers = [(["zip", "-q", "INFOZIP.ZIP", "CALLS.LOG"], work / "INFOZIP.ZIP"),
                 ([str(pkzip), "-a", "C:\\STANDIN", "C:\\CALLS.LOG"], work / "STANDIN.ZIP")]
    times, (zip_size, our_size) = interleaved_runs(archivers, work, env, args.runs)
    zip_time, our_time = (statistics.median(t) for t in times)
    print("%d interleaved runs each; median (best) wall time, archive size:" % args.runs)
    print("  zip -q : %8.2f s (%.2f s)  %12d bytes" % (zip_time, min(times[0]), zip_size))
    print("  pkzip  : %8.2f s (%.2f s)  %12d bytes" % (our_time, min(times[1]), our_size))
    print("  pkzip/zip: time %.2fx, size %.4fx (targets 1.0x)" % (our_time / zip_time, our_size / zip_size))
    return 0 if our_time <= zip_time and our_size <= zip_size else 1


if __name__ == "__main__":
    sys.exit(main())
