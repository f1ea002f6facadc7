#!/usr/bin/env python3
"""The whole archive outcome of trund (trund -> command -> pkzip -> del)
against doing the same with Info-ZIP and pigz, side by side, on a 6 KB
log and on logs of the sizes given; and trund's report run on the same
logs. Every round runs every program once, in alternating order, on a
fresh copy of the log.

    python3 -B bench/archive_outcome.py --build BUILD_DIR --work TMPFS_DIR --measure MEASURE_RUNS
        [--sizes-mib 16,256,1024] [--small-rounds 200] [--rounds 3]
        [--no-targets]

Prints, per size, each program's median wall time, its ratio to
`sh -c 'zip -q A F && rm F'` (on processor 0 for the programs confined
to it, on all processors for the others), its peak resident memory (the largest of
the process and the children it waited for) and, for the smallest log,
its system calls (strace -c -f); then the time per MiB of each program
between the sizes, so that growth that is not linear shows. Exits 1 when
the 6 KB outcome, del's documented pause left out, takes more than 1.5
times zip's, or when the outcome on all processors takes longer than
`pigz -6 && rm` on them (unless --no-targets)."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

from pkzip_vs_zip import logs_for
from whole_process import system_calls

SMALL_BYTES = 6 * 1024
SMALL_TARGET = 1.5
# del's documented pause between moving the archived file aside and
# removing it (docs/stand-ins.md); the small-file target leaves it out.
DEL_PAUSE_SECONDS = 0.010


class Layout:
    """C: with C:\\WORK (trund.cfg) and C:\\LOGS\\CALLS.LOG, D:\\ARC for the
    archives, and a directory for the other programs' archives."""

    def __init__(self, root, log):
        self.root = root
        self.log = log
        self.work = root / "c" / "work"
        self.logs = root / "c" / "LOGS"
        self.arc = root / "d" / "ARC"
        self.other = root / "other"
        for directory in (self.work, self.logs, self.arc, self.other):
            directory.mkdir(parents=True, exist_ok=True)
        self.env = {key: value for key, value in os.environ.items() if key not in ("COMSPEC", "NO87")}
        self.env["TRUND_DRIVES"] = "C=%s;D=%s" % (root / "c", root / "d")

    def config(self, limit):
        (self.work / "trund.cfg").write_bytes(b"%d\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n" % limit)

    def fresh(self):
        """A fresh copy of the log where every program looks for it, and no
        archive from an earlier round."""
        for directory in (self.arc, self.other):
            for name in os.listdir(directory):
                os.unlink(directory / name)
        shutil.copyfile(self.log, self.logs / "CALLS.LOG")
        shutil.copyfile(self.log, self.other / "F.LOG")


ONE_PROCESSOR = ["taskset", "-c", "0"]
ZIP = "zip -q && rm"
ZIP_ON_ONE = ZIP + ", taskset -c 0"
PIGZ = "pigz -6 && rm"
PIGZ_TARGET = 1.0


def programs(trund, layout, with_report, with_peers):
    """(name, argv, working directory) of each program compared; those on
    one processor (processor 0) are compared with zip on the same one.
    with_peers: also gzip -6 (what logrotate's compression runs), zstd -3
    and xz -1, each of which uses one processor."""
    def outcome(compress):
        return ["sh", "-c", compress + " && rm F.LOG"]
    chosen = [("trund outcome", [str(trund)], layout.work),
              (ZIP, outcome("zip -q A.ZIP F.LOG"), layout.other),
              ("trund outcome, taskset -c 0", ONE_PROCESSOR + [str(trund)], layout.work),
              (ZIP_ON_ONE, ONE_PROCESSOR + outcome("zip -q A.ZIP F.LOG"), layout.other)]
    if shutil.which("pigz"):
        chosen += [(PIGZ, outcome("pigz -6 -c F.LOG > A.GZ"), layout.other),
                   ("pigz -p1 -6 && rm, taskset -c 0", ONE_PROCESSOR + outcome("pigz -p1 -6 -c F.LOG > A.GZ"),
                    layout.other)]
    if with_peers:
        for name, compress in (("gzip -6 && rm", "gzip -6 -c F.LOG > A.GZ"),
                               ("zstd -3 && rm", "zstd -q -3 -c F.LOG > A.ZST"),
                               ("xz -1 && rm", "xz -1 -c F.LOG > A.XZ")):
            if shutil.which(name.split()[0]):
                chosen.append((name, ONE_PROCESSOR + outcome(compress), layout.other))
    if with_report:
        chosen.append(("trund report run", [str(trund)], layout.work))
    return chosen


def run_once(measure_runs, argv, cwd, env):
    """Wall seconds and peak resident KiB of one run (input and output
    /dev/null, no terminal), as bench/measure_runs.c takes them: started
    from Python, the peak would be Python's."""
    done = subprocess.run([str(measure_runs), "--once", os.devnull, os.devnull] + argv, cwd=cwd, env=env,
                          check=True, capture_output=True, text=True)
    _, wall_ns, _, peak_kib, status = (int(field) for field in done.stdout.split())
    if status != 0:
        sys.exit("%s ended with status %d" % (" ".join(argv), status))
    return wall_ns / 1e9, peak_kib


def archive_bytes(layout, cwd):
    """The size of the archive the program just made (none for the report
    run): trund's in D:\\ARC, the others' in their own directory."""
    directory = layout.arc if cwd == layout.work else layout.other
    written = [name for name in os.listdir(directory) if name != "F.LOG"]
    return os.path.getsize(directory / written[0]) if written else None


def measure(measure_runs, layout, chosen, rounds, size, count_calls):
    """Per program: median wall seconds, median peak KiB, system calls,
    archive bytes, and the fastest and slowest run."""
    times = [[] for _ in chosen]
    peaks = [[] for _ in chosen]
    archives = [None for _ in chosen]
    for round_number in range(rounds):
        order = range(len(chosen)) if round_number % 2 == 0 else reversed(range(len(chosen)))
        for index in order:
            name, argv, cwd = chosen[index]
            layout.fresh()
            layout.config(size + 1 if name == "trund report run" else max(size // 2, 1))
            elapsed, peak = run_once(measure_runs, argv, cwd, layout.env)
            times[index].append(elapsed)
            peaks[index].append(peak)
            archives[index] = archive_bytes(layout, cwd)
    calls = []
    for name, argv, cwd in chosen:
        layout.fresh()
        layout.config(size + 1 if name == "trund report run" else max(size // 2, 1))
        calls.append(system_calls(argv, cwd, layout.env) if count_calls else None)
    return [(statistics.median(t), statistics.median(p), c, a, min(t), max(t))
            for t, p, c, a in zip(times, peaks, calls, archives)]


def print_table(title, chosen, results):
    names = [name for name, _, _ in chosen]
    zip_time = results[names.index(ZIP)][0]
    zip_time_on_one = results[names.index(ZIP_ON_ONE)][0]
    print(title)
    zip_bytes = results[names.index(ZIP)][3]
    for (name, argv, _), (wall, peak, calls, archive, fastest, slowest) in zip(chosen, results):
        reference = zip_time_on_one if argv[:3] == ONE_PROCESSOR else zip_time
        print("  %-34s %10.2f ms (%.2f to %.2f)  %6.2fx zip  %8d KiB peak  %s  %s" % (
            name, wall * 1000, fastest * 1000, slowest * 1000, wall / reference, peak,
            "%d bytes, %.4fx zip's" % (archive, archive / zip_bytes) if archive is not None else "",
            "%d system calls" % calls if calls is not None else ""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("--measure", required=True, type=Path, help="bench/measure_runs.c, built")
    parser.add_argument("--sizes-mib", default="16,256,1024")
    parser.add_argument("--small-rounds", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--peers", action="store_true", help="also gzip -6, zstd -3 and xz -1 on the logs")
    parser.add_argument("--no-targets", action="store_true")
    args = parser.parse_args()
    trund = (args.build / "bin" / "trund").resolve()
    measure_runs = args.measure.resolve()
    sizes = sorted(int(size) for size in args.sizes_mib.split(",") if size)
    args.work.mkdir(parents=True, exist_ok=True)

    # The logs of the archiver's benchmark, made once in the same place:
    # the smaller ones are the start of the largest.
    logs = logs_for(args.work, sorted({SMALL_BYTES} | {size * 1024 * 1024 for size in sizes}))
    with tempfile.TemporaryDirectory(prefix="trund-outcome-", dir=args.work) as temporary:
        root = Path(temporary)
        layout = Layout(root / "small", logs[SMALL_BYTES])
        chosen = programs(trund, layout, with_report=False, with_peers=False)
        small = measure(measure_runs, layout, chosen, args.small_rounds, SMALL_BYTES, count_calls=True)
        print_table("A 6 KB log, %d interleaved rounds, medians:" % args.small_rounds, chosen, small)
        ratio = (small[0][0] - DEL_PAUSE_SECONDS) / small[1][0]
        print("  trund outcome / zip: %.2fx; without del's pause of %d ms: %.2fx (target %.1fx)" % (
            small[0][0] / small[1][0], DEL_PAUSE_SECONDS * 1000, ratio, SMALL_TARGET))

        missed = [] if ratio <= SMALL_TARGET else ["6 KB against zip"]
        growth = {}
        for size_mib in sizes:
            layout = Layout(root / ("mib%d" % size_mib), logs[size_mib * 1024 * 1024])
            chosen = programs(trund, layout, with_report=True, with_peers=args.peers)
            results = measure(measure_runs, layout, chosen, args.rounds, size_mib * 1024 * 1024, count_calls=False)
            print_table("\nA %d MiB log, %d interleaved rounds, medians:" % (size_mib, args.rounds), chosen, results)
            names = [name for name, _, _ in chosen]
            if PIGZ in names:
                against_pigz = results[0][0] / results[names.index(PIGZ)][0]
                print("  trund outcome / pigz -6 && rm: %.2fx (target %.1fx)" % (against_pigz, PIGZ_TARGET))
                if against_pigz > PIGZ_TARGET:
                    missed.append("%d MiB against pigz" % size_mib)
            growth[size_mib] = results
            shutil.rmtree(layout.root)

    if len(sizes) > 1:
        print("\nTime per MiB between the sizes (ms/MiB); equal figures mean linear growth:")
        names = [name for name, _, _ in chosen]
        for index, name in enumerate(names):
            slopes = ["%d-%d MiB: %7.3f" % (a, b, (growth[b][index][0] - growth[a][index][0]) * 1000 / (b - a))
                      for a, b in zip(sizes, sizes[1:])]
            print("  %-34s %s" % (name, "   ".join(slopes)))
    if missed:
        print("missed: " + "; ".join(missed))
    return 0 if args.no_targets or not missed else 1


if __name__ == "__main__":
    sys.exit(main())
