#!/usr/bin/env python3
"""Wall time, archive size and peak memory of the stand-in archiver against
Info-ZIP `zip -q` and `pigz -6`, on generated application logs of several
sizes and on several processor counts.

    python3 bench/pkzip_vs_zip.py --build BUILD_DIR [--sizes-mib 16,256,1024]
        [--processors 1,all] [--runs 3] [--work DIR] [--first-processor N] [--no-targets]

The logs (timestamps, levels, threads and varied messages; no line
repeats) are made once in the work directory, by default on tmpfs
(/dev/shm), and kept: the smaller ones are the start of the largest. For
each size and processor count P the programs take turns, --runs times
each, in alternating order, all confined to the same P processors
(taskset; the first P, or from --first-processor on, to keep off
processors that other work keeps busy): pkzip, `pigz -6 -p P`, the
deflate floor (bench/deflate_floor.c: the file read in pkzip's chunks and
each compressed by libdeflate at pkzip's level on P threads, nothing
kept or written) and, for P = 1 only (it uses one), `zip -q`. Each run writes a fresh archive in the work directory; its wall
time is taken around the process, its peak resident size by GNU time
(/usr/bin/time), a small program, so that the peak is the archiver's own.

Printed: the medians and the ratios against the targets (time at most
1.15 times the deflate floor's at P, the read-back check included; one
processor: time and size at most zip's; P processors: time at most 1.2
times pigz's at P; size at most zip's; peak memory at most zip's and 3 MiB
per processor), and for every program the time per MiB at each size, the
slope between consecutive sizes and a fitted slope. Exits 1 when a target
is missed, unless --no-targets (for a quick run on tiny inputs)."""

import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

MIB = 1024 * 1024
ONE_PROCESSOR_TIME_TARGET = 1.0
FLOOR_TIME_TARGET = 1.15
FLOOR_LEVEL = 6
FLOOR_CHUNK_BYTES = 256 * 1024
PIGZ_TIME_TARGET = 1.2
SIZE_TARGET = 1.0
MIB_PER_PROCESSOR = 3
# The slope between the two largest sizes against that between the two
# smallest: time grows linearly while they stay close.
LINEARITY_TARGET = 1.3


def log_lines(rnd):
    """Endless application-log lines: a clock that moves on by a few
    milliseconds a line, levels, threads and messages of several kinds
    with numbers, names and paths drawn at random."""
    bits = rnd.getrandbits
    levels = ["INFO ", "INFO ", "INFO ", "INFO ", "DEBUG", "DEBUG", "WARN ", "ERROR"]
    threads = ["main", "http-%d", "worker-%d", "db-pool-%d", "scheduler", "mail-%d", "cache-%d", "auth-%d"]
    paths = ["/api/v2/orders/%d", "/api/v2/customers/%d/invoices", "/api/v2/cart/%d/items", "/static/app.%x.js",
             "/login", "/api/v2/search?q=item%d&page=%d", "/health", "/api/v2/payments/%d/refund"]
    methods = ["GET", "GET", "GET", "POST", "PUT", "DELETE"]
    words = ["inventory", "shipping", "billing", "report", "export", "import", "session", "token", "profile",
             "catalog", "pricing", "discount", "warehouse", "supplier", "newsletter", "audit"]
    outcomes = ["succeeded", "succeeded", "declined", "timed out"]
    cache_events = ["hit", "miss", "expired", "evicted"]

    def message():
        kind = bits(3)
        if kind <= 2:
            path = paths[bits(3)]
            path = path % tuple(bits(20) for _ in range(path.count("%")))
            return "http.access: %s %s %d %d ms %d bytes client 10.%d.%d.%d" % (
                methods[bits(16) % 6], path, (200, 200, 200, 201, 204, 304, 404, 500)[bits(3)], bits(10),
                bits(16), bits(8), bits(8), bits(8))
        if kind == 3:
            return "order.service: order %d accepted for customer %d (%d items, %d.%02d EUR)" % (
                bits(24), bits(18), 1 + bits(4), bits(10), bits(6) % 100)
        if kind == 4:
            return "db.pool: query on %s took %d ms (%d rows, connection %d)" % (
                words[bits(4)], bits(11), bits(12), bits(5))
        if kind == 5:
            return "payment.gateway: charge %08x for order %d %s after %d ms (attempt %d of 5)" % (
                bits(32), bits(24), outcomes[bits(2)], bits(14), 1 + bits(2))
        if kind == 6:
            return "cache: %s entry %s:%d %s, %d of %d entries in use" % (
                cache_events[bits(2)], words[bits(4)], bits(16), words[bits(4)], bits(16), 65536)
        return "scheduler: job %s-%s run %d finished in %d.%03d s, next run at %02d:%02d" % (
            words[bits(4)], words[bits(4)], bits(16), bits(6), bits(10) % 1000, bits(5) % 24, bits(6) % 60)

    clock_ms = 0
    while True:
        clock_ms += bits(7)
        seconds, millis = divmod(clock_ms, 1000)
        minutes, second = divmod(seconds, 60)
        hours, minute = divmod(minutes, 60)
        days, hour = divmod(hours, 24)
        thread = threads[bits(3)]
        if "%" in thread:
            thread %= bits(4)
        yield "2026-%02d-%02d %02d:%02d:%02d.%03d %s [%s] %s\n" % (
            1 + days // 28 % 12, 1 + days % 28, hour, minute, second, millis, levels[bits(3)], thread, message())


def make_log(path, size):
    lines = log_lines(random.Random(1996))
    written = 0
    with open(path, "wb") as out:
        while written < size:
            block = "".join(next(lines) for _ in range(5000)).encode()
            out.write(block)
            written += len(block)
        out.truncate(size)


def log_name(size):
    """A DOS name for the log of this many bytes (a whole number of KiB)."""
    return "L%d.LOG" % (size // 1024)


def logs_for(work, sizes):
    """Answers a log file of each size, made when missing: the largest is
    generated, the others are its start."""
    largest = work / log_name(sizes[-1])
    if not largest.exists() or largest.stat().st_size != sizes[-1]:
        print("making a %s log in %s" % (size_text(sizes[-1]), work), flush=True)
        make_log(largest, sizes[-1])
    logs = {}
    for size in sizes:
        log = work / log_name(size)
        if not log.exists() or log.stat().st_size != size:
            with open(largest, "rb") as source, open(log, "wb") as out:
                left = size
                while left > 0:
                    left -= out.write(source.read(min(left, 64 * MIB)))
        logs[size] = log
    return logs


def size_text(size):
    return "%d KiB" % (size // 1024) if size < MIB else "%g MiB" % (size / MIB)


class Program:
    """One archiver's command line for one log, and what its runs gave."""

    def __init__(self, name, command, output, stdout_to_output=False):
        """output: the archive, or for the floor what it prints."""
        self.name = name
        self.command = command
        self.output = output
        self.stdout_to_output = stdout_to_output
        self.times = []
        self.peaks_kib = []
        self.size = None

    def run(self, cwd, env, cpus):
        if self.output.exists():
            self.output.unlink()
        with tempfile.NamedTemporaryFile("r") as peak:
            command = ["/usr/bin/time", "-f", "%M", "-o", peak.name, "taskset", "-c", cpus] + self.command
            stdout = open(self.output, "wb") if self.stdout_to_output else subprocess.DEVNULL
            start = time.perf_counter()
            # In a process group of its own: pkzip leaves a keeper of the
            # file's lock for the del of its run, which would keep the next
            # run of the same log waiting (up to 10 s); with no del to come,
            # it is ended with the group once the run is timed.
            run = subprocess.Popen(command, cwd=cwd, env=env, stdout=stdout, start_new_session=True)
            status = run.wait()
            elapsed = time.perf_counter() - start
            try:
                os.killpg(run.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            if status != 0:
                sys.exit("%s ended with status %d" % (" ".join(command), status))
            if self.stdout_to_output:
                stdout.close()
            self.peaks_kib.append(int(peak.read().split()[-1]))
        size = self.output.stat().st_size
        if self.size not in (None, size):
            sys.exit("%s: the archive size changed from run to run" % self.name)
        self.size = size
        self.times.append(elapsed)

    def median_time(self):
        return statistics.median(self.times)

    def peak_kib(self):
        return max(self.peaks_kib)


def interleaved(programs, runs, cwd, env, cpus):
    for round_number in range(runs):
        order = programs if round_number % 2 == 0 else list(reversed(programs))
        for program in order:
            program.run(cwd, env, cpus)


def cpu_list(processors, args):
    """The processors a group runs on, as taskset takes them: all, or
    `processors` of them from --first-processor on."""
    first = 0 if processors == args.available else args.first_processor
    if first + processors > args.available:
        sys.exit("only %d processors may be used here" % args.available)
    return str(first) if processors == 1 else "%d-%d" % (first, first + processors - 1)


def run_group(args, work, log, processors, env):
    """The programs for one log on the first `processors` processors, run
    interleaved; answers them by name."""
    cpus = cpu_list(processors, args)
    stored = "C:\\" + log.name
    programs = [Program("pkzip", [str(args.pkzip), "-a", "C:\\STANDIN", stored], work / "STANDIN.ZIP"),
                Program("pigz", ["pigz", "-6", "-p", str(processors), "-c", log.name], work / "PIGZ.GZ",
                        stdout_to_output=True),
                Program("floor", [str(args.floor), log.name, str(FLOOR_LEVEL), str(FLOOR_CHUNK_BYTES),
                                  str(processors)], work / "FLOOR.TXT", stdout_to_output=True)]
    if processors == 1:
        programs.append(Program("zip", ["zip", "-q", "INFOZIP.ZIP", log.name], work / "INFOZIP.ZIP"))
    interleaved(programs, args.runs, work, env, cpus)
    return {program.name: program for program in programs}


def slopes(points):
    """points: (MiB, seconds) by size. Answers the slope between each two
    neighbours and the least-squares slope and intercept."""
    neighbours = [(t1 - t0) / (m1 - m0) for (m0, t0), (m1, t1) in zip(points, points[1:])]
    if len(points) < 2:
        return neighbours, None, None
    mean_m = statistics.mean(m for m, _ in points)
    mean_t = statistics.mean(t for _, t in points)
    fitted = sum((m - mean_m) * (t - mean_t) for m, t in points) / sum((m - mean_m) ** 2 for m, _ in points)
    return neighbours, fitted, mean_t - fitted * mean_m


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--floor", default=None, help="bench/deflate_floor.c, built (default: built here)")
    parser.add_argument("--sizes-mib", default="16,256,1024",
                        help="log sizes in MiB, comma-separated (fractions allowed, at least 1 KiB)")
    parser.add_argument("--processors", default="1,all",
                        help="processor counts, comma-separated; 'all' is every processor this may use")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--first-processor", type=int, default=0,
                        help="where the runs on fewer than all processors start (taskset), to keep off busy ones")
    parser.add_argument("--work", default=None, help="where the logs and archives go (default: on /dev/shm)")
    parser.add_argument("--no-targets", action="store_true", help="report only; exit 0 whatever the figures")
    args = parser.parse_args()
    args.pkzip = Path(args.build).resolve() / "libexec" / "trund" / "pkzip"
    for tool in ("zip", "pigz", "taskset"):
        if shutil.which(tool) is None:
            sys.exit("%s is not installed" % tool)
    if not Path("/usr/bin/time").exists():
        sys.exit("GNU time (/usr/bin/time) is not installed")
    args.available = len(os.sched_getaffinity(0))
    counts = sorted({args.available if word == "all" else int(word) for word in args.processors.split(",")})
    for processors in counts:
        cpu_list(processors, args)
    sizes = sorted({max(1, round(float(word) * 1024)) * 1024 for word in args.sizes_mib.split(",")})
    default_work = Path("/dev/shm/trund-bench-pkzip") if Path("/dev/shm").is_dir() else \
        Path(args.build).resolve() / "bench-pkzip"
    work = Path(args.work) if args.work else default_work
    work.mkdir(parents=True, exist_ok=True)
    needed = sum(sizes) + max(sizes) * 2
    if shutil.disk_usage(work).free < needed:
        sys.exit("%s has less than the %d MiB free that the logs and archives need" % (work, needed // MIB))
    logs = logs_for(work, sizes)
    if args.floor is None:
        args.floor = work / "deflate_floor"
        subprocess.run(["gcc", "-O2", "-o", str(args.floor), str(Path(__file__).resolve().parent / "deflate_floor.c"),
                        "-l:libdeflate.a", "-lpthread"], check=True)
    args.floor = Path(args.floor).resolve()
    env = dict(os.environ, TRUND_DRIVES="C=%s" % work)

    print("machine: %d processors, load average %s" % (os.cpu_count(),
                                                       " ".join("%.2f" % load for load in os.getloadavg())))
    small = work / "SMALL.LOG"
    small.write_bytes(logs[sizes[0]].read_bytes()[:6000])
    floor = Program("pkzip", [str(args.pkzip), "-a", "C:\\SMALLZIP", "C:\\SMALL.LOG"], work / "SMALLZIP.ZIP")
    interleaved([floor], 3, work, env, cpu_list(1, args))
    print("pkzip on a 6000-byte file (its floor): peak %d KiB" % floor.peak_kib())

    missed = []
    zip_by_size = {}
    results = {}  # (program, processors) -> [(MiB, median seconds)]
    for size in sizes:
        for processors in counts:
            group = run_group(args, work, logs[size], processors, env)
            zip_by_size.setdefault(size, None)
            if "zip" in group:
                zip_by_size[size] = group["zip"]
            if zip_by_size[size] is None:
                zip_by_size[size] = run_group(args, work, logs[size], 1, env)["zip"]
            reference = zip_by_size[size]
            print("\n%s, %d processor%s (taskset -c %s), %d interleaved runs, median (best) wall time:" % (
                size_text(size), processors, "" if processors == 1 else "s", cpu_list(processors, args), args.runs))
            shown = [group["pkzip"], group["pigz"]] + ([group["zip"]] if "zip" in group else [])
            for program in shown:
                print("  %-6s %8.3f s (%.3f s)  peak %7d KiB  %12d bytes" % (
                    program.name, program.median_time(), min(program.times), program.peak_kib(), program.size))
                results.setdefault((program.name, processors), []).append((size / MIB, program.median_time()))
            pkzip = group["pkzip"]
            floor_ratio = pkzip.median_time() / group["floor"].median_time()
            print("  floor  %8.3f s (%.3f s)  peak %7d KiB; pkzip/floor %.2fx (target %.2fx), runs %.2f to %.2fx" % (
                group["floor"].median_time(), min(group["floor"].times), group["floor"].peak_kib(), floor_ratio,
                FLOOR_TIME_TARGET, min(p / f for p, f in zip(pkzip.times, group["floor"].times)),
                max(p / f for p, f in zip(pkzip.times, group["floor"].times))))
            if floor_ratio > FLOOR_TIME_TARGET:
                missed.append("time against the deflate floor, %s on %d" % (size_text(size), processors))
            if processors == 1:
                time_ratio, time_target, against = pkzip.median_time() / reference.median_time(), \
                    ONE_PROCESSOR_TIME_TARGET, "zip"
            else:
                time_ratio, time_target, against = pkzip.median_time() / group["pigz"].median_time(), \
                    PIGZ_TIME_TARGET, "pigz -6 -p%d" % processors
            size_ratio = pkzip.size / reference.size
            memory_limit = reference.peak_kib() + MIB_PER_PROCESSOR * 1024 * processors
            print("  pkzip/%s time %.2fx (target %.1fx); size/zip %.4fx (target %.1fx); "
                  "peak %d KiB = zip's %+d KiB, %.2f MiB per processor (target zip's + %d MiB per processor: "
                  "%d KiB); %+d KiB over its own floor" % (
                      against, time_ratio, time_target, size_ratio, SIZE_TARGET, pkzip.peak_kib(),
                      pkzip.peak_kib() - reference.peak_kib(),
                      (pkzip.peak_kib() - reference.peak_kib()) / 1024 / processors, MIB_PER_PROCESSOR,
                      memory_limit, pkzip.peak_kib() - floor.peak_kib()))
            where = "%s on %d" % (size_text(size), processors)
            if time_ratio > time_target:
                missed.append("time against %s, %s" % (against, where))
            if size_ratio > SIZE_TARGET:
                missed.append("size, %s" % where)
            if pkzip.peak_kib() > memory_limit:
                missed.append("peak memory, %s" % where)

    print("\ntime per MiB (median runs):")
    for (name, processors), points in sorted(results.items()):
        neighbours, fitted, intercept = slopes(points)
        per_mib = ", ".join("%s %.2f ms" % (size_text(round(m * MIB)), 1000 * t / m) for m, t in points)
        line = "  %-5s on %2d: %s" % (name, processors, per_mib)
        if fitted is not None:
            line += "; slope %s ms/MiB; fitted %.2f ms/MiB + %.3f s" % (
                " then ".join("%.2f" % (1000 * s) for s in neighbours), 1000 * fitted, intercept)
        print(line)
        if name == "pkzip" and len(neighbours) >= 2 and neighbours[0] > 0 and \
                neighbours[-1] > LINEARITY_TARGET * neighbours[0]:
            missed.append("linear growth on %d" % processors)
    print("load average after: %s" % " ".join("%.2f" % load for load in os.getloadavg()))
    if missed:
        print("missed: " + "; ".join(missed))
    else:
        print("every target met")
    return 0 if args.no_targets or not missed else 1


if __name__ == "__main__":
    sys.exit(main())
