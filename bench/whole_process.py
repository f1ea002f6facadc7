#!/usr/bin/env python3
"""Whole-process time and peak memory of trund's report outcome against
the floor program (bench/floor.c), and a program that does nothing
(/bin/true) for the machine's own cost of starting one.

    python3 bench/whole_process.py --trund BIN --floor BIN --measure BIN
                                   [--runs 2000] [--warm-up 50] [--work DIR] [--pin CPU]

Both programs are first copied into the work directory the same way (see
placed_like_an_install) and the copies are measured. Both read the same
trund.cfg in a directory below a drive map:
a limit of 500000 and a 300000-byte watched file, so the outcome is the
report. Every run has standard input from /dev/null and standard output to
a file, and no controlling terminal; the programs are run interleaved by
bench/measure_runs.c, first on any processor, then all confined to the
processor --pin names (taskset; default the last one). Prints the medians,
the ratios to the floor and their range over runs of 200 rounds; prints
the system calls of one run of each (strace -c -f); exits 1 when trund
misses a target (time 1.10x unpinned and 1.05x pinned, system calls 1.5x,
peak memory 1.5x) unless --no-targets is given."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

TIME_TARGET = 1.10
PINNED_TIME_TARGET = 1.05
MEMORY_TARGET = 1.5
CALLS_TARGET = 1.5
STRETCH = 200  # rounds whose ratio of medians gives one point of the range
LIMIT = 500000
WATCHED_BYTES = 300000


def make_drives(root):
    """Drive C with the working directory and the watched file, drive D
    for archives; answers (working directory, TRUND_DRIVES)."""
    work = root / "c" / "work"
    work.mkdir(parents=True)
    (root / "c" / "LOGS").mkdir()
    (root / "d" / "ARC").mkdir(parents=True)
    (root / "c" / "LOGS" / "CALLS.LOG").write_bytes(b"x" * WATCHED_BYTES)
    (work / "trund.cfg").write_bytes(b"%d\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n" % LIMIT)
    return work, "C=%s;D=%s" % (root / "c", root / "d")


def measure(measure_runs, runs, programs, cwd, env, output, pin=None):
    """Answers, per program, the list of (wall ns, processor ns, max RSS KiB)
    of its runs; all on processor pin when one is given (the runs inherit
    the confinement of measure_runs)."""
    confined = ["taskset", "-c", str(pin)] if pin is not None else []
    done = subprocess.run(confined + [str(measure_runs), str(runs), "/dev/null", str(output)] +
                          [str(p) for p in programs],
                          cwd=cwd, env=env, check=True, capture_output=True, text=True)
    results = [[] for _ in programs]
    for line in done.stdout.splitlines():
        index, wall_ns, cpu_ns, max_rss_kib, status = (int(field) for field in line.split())
        if status != 0:
            sys.exit("%s ended with status %d" % (programs[index], status))
        results[index].append((wall_ns, cpu_ns, max_rss_kib))
    return results


def placed_like_an_install(program, directory):
    """A copy of program in directory, written in one piece as an install
    writes it. How a program's file came to be written moves its start by
    several per cent (a linker writes its output in small pieces, and the
    page cache then keeps it in small pages, which cost a run more to map),
    so both programs are measured as copies written the same way."""
    directory.mkdir(exist_ok=True)
    copy = directory / program.name
    shutil.copyfile(program, copy)
    copy.chmod(0o755)
    return copy


def one_output(measure_runs, program, cwd, env, output):
    measure(measure_runs, 1, [program], cwd, env, output)
    return output.read_bytes()


def system_calls(argv, cwd, env):
    """System calls of one run of argv with its children (strace -c -f);
    None when strace cannot run here."""
    if shutil.which("strace") is None:
        return None
    with tempfile.NamedTemporaryFile("r") as counts:
        done = subprocess.run(["strace", "-f", "-c", "-o", counts.name] + [str(word) for word in argv],
                              cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
        if done.returncode != 0:
            return None
        for line in counts.read().splitlines():
            fields = line.split()
            if fields and fields[-1] == "total":
                return int(fields[3])
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--trund", required=True, type=Path)
    parser.add_argument("--floor", required=True, type=Path)
    parser.add_argument("--measure", required=True, type=Path)
    parser.add_argument("--runs", type=int, default=2000)
    parser.add_argument("--warm-up", type=int, default=50)
    parser.add_argument("--work", type=Path, default=None)
    parser.add_argument("--pin", type=int, default=None, help="the processor of the pinned runs")
    parser.add_argument("--no-targets", action="store_true")
    args = parser.parse_args()
    trund, floor, measure_runs = (path.resolve() for path in (args.trund, args.floor, args.measure))

    with tempfile.TemporaryDirectory(prefix="trund-bench-", dir=args.work) as temporary:
        root = Path(temporary)
        cwd, drives = make_drives(root)
        trund, floor = (placed_like_an_install(program, root / "programs") for program in (trund, floor))
        env = {key: value for key, value in os.environ.items() if key not in ("COMSPEC", "NO87")}
        env["TRUND_DRIVES"] = drives
        output = root / "stdout"

        expected = b"\r\nCheck  %d  against  %d \r\n" % (WATCHED_BYTES, LIMIT)
        for program in (trund, floor):
            got = one_output(measure_runs, program, cwd, env, output)
            if got != expected:
                sys.exit("%s wrote %r, not the report %r" % (program, got, expected))

        programs = [trund, floor, Path("/bin/true")]
        pin = args.pin if args.pin is not None else max(os.sched_getaffinity(0))
        results = {}
        for how, confined in (("unpinned", None), ("pinned to processor %d" % pin, pin)):
            measure(measure_runs, args.warm_up, programs, cwd, env, output, confined)
            results[how] = measure(measure_runs, args.runs, programs, cwd, env, output, confined)
        calls = [system_calls([program], cwd, env) for program in (trund, floor)]

    met = True
    for (how, runs), target in zip(results.items(), (TIME_TARGET, PINNED_TIME_TARGET)):
        medians = [tuple(statistics.median(run[i] for run in program_runs) for i in range(3))
                   for program_runs in runs]
        print("%d interleaved runs each, %s, medians:" % (args.runs, how))
        for name, (wall_ns, cpu_ns, rss_kib) in zip(("trund", "floor", "/bin/true"), medians):
            print("  %-10s %8.0f us wall  %8.0f us processor  %6.0f KiB max RSS"
                  % (name, wall_ns / 1000, cpu_ns / 1000, rss_kib))
        time_ratio = medians[0][0] / medians[1][0]
        memory_ratio = medians[0][2] / medians[1][2]
        stretches = [statistics.median(run[0] for run in runs[0][i:i + STRETCH]) /
                     statistics.median(run[0] for run in runs[1][i:i + STRETCH])
                     for i in range(0, args.runs - STRETCH + 1, STRETCH)]
        print("  trund/floor: time %.2fx (target %.2fx; %.2f to %.2fx over %d runs of %d rounds), "
              "processor time %.2fx, max RSS %.2fx (target %.1fx)"
              % (time_ratio, target, min(stretches, default=time_ratio), max(stretches, default=time_ratio),
                 len(stretches), STRETCH, medians[0][1] / medians[1][1], memory_ratio, MEMORY_TARGET))
        met = met and time_ratio <= target and memory_ratio <= MEMORY_TARGET
    if None not in calls:
        print("  system calls: trund %d, floor %d: %.2fx (target %.1fx)"
              % (calls[0], calls[1], calls[0] / calls[1], CALLS_TARGET))
        met = met and calls[0] <= CALLS_TARGET * calls[1]
    else:
        print("  system calls: strace cannot run here")
    return 0 if args.no_targets or met else 1


if __name__ == "__main__":
    sys.exit(main())
