"""Rotation while other programs use the file: real writers and readers
count their lines while trund runs in a loop, and every line written must
be in the archives or in the file. Then the archiver and del against
hostile timing, another user and special files, and signals."""

import collections
import ctypes
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time
import unittest
import zipfile
from pathlib import Path

import harness

LIMIT = 3000
LINE_BYTES = 38
FALLOC_FL_COLLAPSE_RANGE = 0x08
libc = ctypes.CDLL(None, use_errno=True)
libc.fallocate.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int64, ctypes.c_int64]

# A writer of numbered lines: "hold" keeps the file open with O_APPEND,
# "reopen" opens, appends and closes it per line, "seek" opens it per line
# without O_APPEND, seeks to its end and writes there (as Java's
# RandomAccessFile or Python's "r+" do), "overwrite" keeps it open without
# O_APPEND, writing at the end it found. With "linger" it holds the file
# on after its last line until its standard input closes. With "more" it
# writes on at the same rate after its last line until a line comes on its
# standard input, then says how many it wrote.
WRITER = r"""
import os, select, sys, time
path, mode, tag, count, rate = sys.argv[1], sys.argv[2], sys.argv[3].encode(), int(sys.argv[4]), float(sys.argv[5])
flags = os.O_WRONLY | os.O_CREAT | (0 if mode in ("overwrite", "seek") else os.O_APPEND)
held = None if mode in ("reopen", "seek") else os.open(path, flags, 0o666)
if mode == "overwrite":
    os.lseek(held, 0, os.SEEK_END)
print("ready", flush=True)
more = sys.argv[6:] == ["more"]
start = time.monotonic()
n = 0
while n < count or more:
    line = b"%s %08d %s\r\n" % (tag, n, b"x" * 24)
    if held is None:
        fd = os.open(path, flags, 0o666)
        os.lseek(fd, 0, os.SEEK_END)
        os.write(fd, line)
        os.close(fd)
    else:
        os.write(held, line)
    n += 1
    delay = max(0, start + n / rate - time.monotonic())
    if n >= count and more:
        if select.select([sys.stdin], [], [], delay)[0]:
            break
    elif delay > 0:
        time.sleep(delay)
if more:
    print("written %d" % n, flush=True)
if sys.argv[6:] == ["linger"]:
    print("written", flush=True)
    sys.stdin.read()
"""

# A reader that follows the file as `tail -f` does, until stdin closes.
READER = r"""
import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
print("ready", flush=True)
sys.stdin.read()
"""


def can_collapse(directory):
    probe = os.path.join(directory, ".collapse-probe")
    fd = os.open(probe, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        os.write(fd, b"\0" * 8192)
        return libc.fallocate(fd, FALLOC_FL_COLLAPSE_RANGE, 0, 4096) == 0
    finally:
        os.close(fd)
        os.unlink(probe)


def start_helper(test, code, *args):
    """A helper process, ready; it ends when the test does."""
    helper = subprocess.Popen([sys.executable, "-c", code] + [str(a) for a in args], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    test.addCleanup(helper.communicate)
    test.assertEqual(helper.stdout.readline(), b"ready\n")
    return helper


def written_lines(tag, count):
    """What the writer `tag` writes in its first `count` lines."""
    return b"".join(b"%s %08d %s\r\n" % (tag.encode(), n, b"x" * 24) for n in range(count))


def lines_of(pieces, tag, written):
    """How often each of the `written` lines of the writer `tag` is whole in
    the pieces of its file. Each piece is put where it lies in what the
    writer wrote, by its first whole line, and must be exactly that: a line
    cut in two between two entries, of one archive or of two, counts once
    both parts are there, whatever else covers the same lines (a kept file
    archived again)."""
    lines = written_lines(tag, written)
    placed, partial = [], []
    for piece in filter(None, pieces):
        first = re.search(rb"\n%s (\d{8}) " % tag.encode(), b"\n" + piece)
        if first:
            placed.append((int(first.group(1)) * LINE_BYTES - first.start(), piece))
        else:
            partial.append(piece)
    # A piece without a whole line (the file archived, or left, when it
    # held only part of one) continues the file where another piece ends:
    # where it fits, the first place no other piece holds.
    for piece in partial:
        fits = [end for end in sorted({0} | {start + len(p) for start, p in placed})
                if lines[end:end + len(piece)] == piece]
        free = [end for end in fits
                if not any(start <= end and end + len(piece) <= start + len(p) for start, p in placed)]
        placed.append(((free or fits or [-1])[0], piece))
    change = collections.Counter({0: 0, len(lines): 0})
    for start, piece in placed:
        if start < 0 or lines[start:start + len(piece)] != piece:
            raise AssertionError("a piece of %d bytes that is not what the writer wrote: %r..." % (len(piece), piece[:80]))
        change[start] += 1
        change[start + len(piece)] -= 1
    # How many pieces hold each stretch of bytes; a line is whole as many
    # times as the fewest of any stretch it touches.
    stretches, depth = [], 0
    for at in sorted(change):
        depth += change[at]
        stretches.append((at, depth))
    counts, i = collections.Counter(), 0
    for n in range(written):
        begin, end = n * LINE_BYTES, (n + 1) * LINE_BYTES
        while stretches[i + 1][0] <= begin:
            i += 1
        j, fewest = i, stretches[i][1]
        while stretches[j + 1][0] < end:
            j += 1
            fewest = min(fewest, stretches[j][1])
        counts[(tag, n)] = fewest
    return counts


class CountingLines(unittest.TestCase):
    """How the lines of archived pieces are counted, on pieces cut as
    rotations cut them."""

    def test_each_line_counts_as_often_as_it_is_whole(self):
        written = written_lines("W1", 30)

        def at(line, extra=0):
            return line * LINE_BYTES + extra

        cases = [
            # (what, pieces, lines not there exactly once: how often they are)
            ("pieces one after the other, cut inside lines",
             [written[:at(9, 5)], written[at(9, 5):at(20, 17)], written[at(20, 17):]], {}),
            # A kept file's entry starts with the same line as the entry
            # before it and ends before the cut line: it must not split
            # that line's parts.
            ("a line cut between two archives, a kept file's entry beside it",
             [written[:at(10, 5)], written[at(10, 5):], written[:at(8)]], {n: 2 for n in range(8)}),
            ("a line missing between two pieces", [written[:at(10)], written[at(11):]], {10: 0}),
            ("one byte of a line missing", [written[:at(10, 5)], written[at(10, 6):]], {10: 0}),
            ("the file holds only the end of the last line", [written[:at(29, 3)], written[at(29, 3):]], {}),
            # A run archived the file when the other run's cut had left
            # only the end of a line in it.
            ("an entry of only the end of a line, between others",
             [written[:at(12, 6)], written[at(12, 6):at(13)], written[at(13):]], {}),
        ]
        for what, pieces, unlike_once in cases:
            with self.subTest(what):
                counts = lines_of(pieces, "W1", 30)
                self.assertEqual({n: c for (_, n), c in counts.items() if c != 1}, unlike_once)

    def test_a_piece_the_writer_did_not_write_is_refused(self):
        written = written_lines("W1", 30)
        middle = 12 * LINE_BYTES
        for what, pieces in [
            ("a NUL byte", [written[:100] + b"\0" + written[101:500]]),
            ("lines after the last one written", [written_lines("W1", 31)[25 * LINE_BYTES:]]),
            ("the end of a line where no piece ends",
             [written[:middle], written[middle + 6:middle + LINE_BYTES], written[middle + LINE_BYTES:]]),
        ]:
            with self.subTest(what), self.assertRaises(AssertionError):
                lines_of(pieces, "W1", 30)


class Rotation(unittest.TestCase):
    """trund in a loop over one or more watched files in C:\\LOGS, all
    archived into D:\\ARC."""

    def setUp(self):
        self.ws = harness.Workspace()
        self.addCleanup(self.ws.close)
        self.root = self.ws.root

    def on_collapsing_file_system(self, ext4_options=()):
        """Moves the drives onto a file system that can remove a file's
        head in place: the temporary directory's, else (or when ext4
        options are asked for) an ext4 image mounted for the test; skips
        the test when neither can be had."""
        if not ext4_options and can_collapse(self.ws.root):
            return
        image = self.ws.root / "ext4.img"
        mount_point = self.ws.dir("ext4")
        with open(image, "wb") as f:
            f.truncate(64 << 20)
        made = subprocess.run(["mkfs.ext4", "-q", "-F"] + list(ext4_options) + [str(image)], capture_output=True)
        mounted = made.returncode == 0 and subprocess.run(
            ["mount", "-o", "loop", str(image), str(mount_point)], capture_output=True).returncode == 0
        if not mounted:
            self.skipTest("the temporary directory cannot remove a file's head in place "
                          "(FALLOC_FL_COLLAPSE_RANGE) and no ext4 image %s can be mounted here" % " ".join(ext4_options))
        self.addCleanup(subprocess.run, ["umount", str(mount_point)], check=False)
        self.root = mount_point

    def prepare(self, names, configurations=("one",)):
        """One configuration directory per watched file name."""
        self.logs = self.root / "c" / "LOGS"
        self.arc = self.root / "d" / "ARC"
        self.logs.mkdir(parents=True, exist_ok=True)
        self.arc.mkdir(parents=True, exist_ok=True)
        self.drives = "C=%s;D=%s" % (self.root / "c", self.root / "d")
        self.configurations = []
        for name, configuration in zip(names, configurations):
            directory = self.root / "c" / configuration
            directory.mkdir(exist_ok=True)
            (directory / "trund.cfg").write_bytes(b"%d\r\nC:\\LOGS\\%s\r\nD:\\ARC\r\n" % (LIMIT, name.encode()))
            self.configurations.append(directory)

    def trund(self, configuration, user=None, home=None):
        env_extra = {"XDG_RUNTIME_DIR": ""} if home is None else {"XDG_RUNTIME_DIR": "", "HOME": str(home)}
        # Each run in a session of its own, as cron, a timer or a shell start it.
        return subprocess.run([str(harness.program())], cwd=configuration, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120, preexec_fn=user,
                              start_new_session=True, env=harness.trund_environment(self.drives, env_extra))

    def rotate_while(self, busy, configuration, interval=0.02, user=None):
        """trund run after run while busy(the runs so far) holds; answers (runs, the
        largest size of the file seen after a run, the standard error of
        every run)."""
        runs, largest, messages = 0, 0, []
        watched = self.logs / self.name_of(configuration)
        while busy(runs):
            done = self.trund(configuration, user)
            self.assertEqual(done.returncode, 0, done.stderr)
            runs += 1
            messages.append(done.stderr)
            if runs > 3 and watched.exists():
                largest = max(largest, watched.stat().st_size)
            time.sleep(interval)
        return runs, largest, messages

    def rotate_each_while(self, busy, interval=0.02):
        """rotate_while for every configuration at once, each in a thread
        of its own, while busy(the runs each has made so far, by
        configuration) holds; answers each one's results by configuration."""
        results, runs_so_far = {}, dict.fromkeys(self.configurations, 0)

        def loop(configuration):
            def still_busy(runs):
                runs_so_far[configuration] = runs
                return busy(runs_so_far)

            results[configuration] = self.rotate_while(still_busy, configuration, interval)

        threads = [threading.Thread(target=loop, args=(c,)) for c in self.configurations]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        return results

    def rotate_during(self, writer, configuration):
        """rotate_while the writer writes; answers (runs, largest size,
        messages, the bound a rotated file stays within: its limit, a
        block left by a head removed in place, and what the writer adds
        in four runs' time, one of which may keep the file)."""
        started = time.monotonic()
        runs, largest, messages = self.rotate_while(lambda runs: writer.poll() is None, configuration)
        cycle = (time.monotonic() - started) / runs
        block = os.statvfs(self.logs).f_bsize
        return runs, largest, messages, LIMIT + block + 4 * cycle * self.rate * LINE_BYTES

    def name_of(self, configuration):
        return (configuration / "trund.cfg").read_bytes().split(b"\r\n")[1].split(b"\\")[-1].decode()

    def pieces(self, name):
        """The entries of the watched file `name` in every archive directory
        (in the order they were added), then what is left of the file."""
        stem = name.split(".")[0]
        pieces = []
        for archive in sorted(self.arc.parent.glob("*/*.ZIP")):
            with zipfile.ZipFile(archive) as z:
                self.assertIsNone(z.testzip())
                for entry in z.infolist():
                    if re.fullmatch(re.escape(stem) + r"(~[0-9]+)?\..*", entry.filename):
                        pieces.append(z.read(entry))
        if (self.logs / name).exists():
            pieces.append((self.logs / name).read_bytes())
        self.assertEqual([p.name for p in self.logs.iterdir() if p.name.startswith(".trund-")], [])
        return pieces

    def counted(self, name, tag, written):
        """Each line the writer `tag` wrote into the watched file `name` with
        how often it is in the archives and in the file."""
        return lines_of(self.pieces(name), tag, written)

    def lines_in_a_block(self):
        """The most lines a head removed in place leaves to be archived again."""
        return os.statvfs(self.logs).f_bsize // LINE_BYTES + 1

    def assert_each_line_once(self, name, tag, written, duplicates_allowed=0, why=None):
        counts = self.counted(name, tag, written)
        lost = [n for n in range(written) if counts[(tag, n)] == 0]
        self.assertEqual(lost, [], "lines lost")
        twice = sum(c - 1 for (t, _), c in counts.items() if t == tag and c > 1)
        self.assertLessEqual(twice, duplicates_allowed, ("lines archived twice", why))
        return counts

    def test_a_writer_holding_the_file_with_append(self):
        self.on_collapsing_file_system()
        self.prepare(["HELD.LOG"])
        self.rate, count = 500, 1500
        writer = start_helper(self, WRITER, self.logs / "HELD.LOG", "hold", "W1", count, self.rate)
        runs, largest, messages, bound = self.rotate_during(writer, self.configurations[0])
        # What stays of each run's head is less than a block of the file system.
        self.assert_each_line_once("HELD.LOG", "W1", count, duplicates_allowed=runs * self.lines_in_a_block())
        self.assertLessEqual(largest, bound, (runs, messages[-3:]))

    def test_a_writer_reopening_the_file_per_line(self):
        self.prepare(["OPENED.LOG"])
        self.rate, count = 1000, 2500
        writer = start_helper(self, WRITER, self.logs / "OPENED.LOG", "reopen", "W1", count, self.rate)
        runs, largest, messages, bound = self.rotate_during(writer, self.configurations[0])
        # Only a run that found the writer holding the file at every try
        # removes the head in place, leaving part of a block.
        self.assert_each_line_once("OPENED.LOG", "W1", count, duplicates_allowed=runs * self.lines_in_a_block(),
                                   why=[m for m in messages if m])
        self.assertLessEqual(largest, bound, messages)

    def test_a_reader_holding_the_file(self):
        self.prepare(["READ.LOG"])
        (self.logs / "READ.LOG").write_bytes(b"")
        reader = start_helper(self, READER, self.logs / "READ.LOG")
        self.rate, count = 500, 1000
        writer = start_helper(self, WRITER, self.logs / "READ.LOG", "reopen", "W1", count, self.rate)
        runs, largest, messages, bound = self.rotate_during(writer, self.configurations[0])
        self.assert_each_line_once("READ.LOG", "W1", count, duplicates_allowed=runs * self.lines_in_a_block())
        self.assertLessEqual(largest, bound, messages)

    def test_two_trund_runs_at_once_into_one_archive_directory(self):
        self.prepare(["ONE.LOG", "TWO.LOG"], ("one", "two"))
        rate, count = 500, 1000
        writers = [start_helper(self, WRITER, self.logs / name, "reopen", tag, count, rate)
                   for name, tag in (("ONE.LOG", "W1"), ("TWO.LOG", "W2"))]
        results = self.rotate_each_while(lambda runs: any(w.poll() is None for w in writers))
        runs = sum(r[0] for r in results.values())
        self.assert_each_line_once("ONE.LOG", "W1", count, duplicates_allowed=runs * self.lines_in_a_block())
        self.assert_each_line_once("TWO.LOG", "W2", count, duplicates_allowed=runs * self.lines_in_a_block())

    def test_overlapping_runs_on_one_file_lose_nothing(self):
        """Two trund loops on the same file, each run in its own session,
        overlapping many times; every line is archived or left, once but
        for what a kept file gives twice."""
        cases = [
            # (what, writer mode, the second run's archive directory, lines/s, lines)
            ("a writer reopening per line, one archive directory", "reopen", "ARC", 2000, 8000),
            ("a writer reopening per line, two archive directories", "reopen", "ARC2", 2000, 8000),
            ("a writer holding the file, its head removed in place", "hold", "ARC", 2000, 8000),
        ]
        for index, (what, mode, second_archive, rate, count) in enumerate(cases):
            with self.subTest(what):
                # A tree of its own: what a failed case leaves must not be
                # counted again with the next case's lines.
                self.root = self.ws.dir("case%d" % index)
                if mode == "hold":
                    self.on_collapsing_file_system()
                self.prepare(["SAME.LOG", "SAME.LOG"], ("one", "two"))
                (self.root / "d" / second_archive).mkdir(exist_ok=True)
                (self.configurations[1] / "trund.cfg").write_bytes(
                    b"%d\r\nC:\\LOGS\\SAME.LOG\r\nD:\\%s\r\n" % (LIMIT, second_archive.encode()))
                writer = start_helper(self, WRITER, self.logs / "SAME.LOG", mode, "W1", count, rate, "more")
                # The writer writes on until both loops have run often enough
                # to overlap many times, however slowly a loaded machine runs
                # them (within a minute).
                deadline = time.monotonic() + 60
                stopping = threading.Lock()

                def busy(runs_so_far):
                    if (min(runs_so_far.values()) > 5 or time.monotonic() > deadline) and stopping.acquire(False):
                        writer.stdin.write(b"stop\n")
                        writer.stdin.flush()
                    return writer.poll() is None

                results = self.rotate_each_while(busy, interval=0)
                written = int(writer.stdout.readline().split()[1])
                runs = sum(r[0] for r in results.values())
                kept = [m for r in results.values() for m in r[2] if m]
                # A kept file's lines are archived again by the next run.
                self.assert_each_line_once("SAME.LOG", "W1", written,
                                           duplicates_allowed=runs * self.lines_in_a_block() + len(kept) * written,
                                           why=kept[:3])
                self.assertGreater(min(r[0] for r in results.values()), 5, "runs of each loop in a minute")

    def test_fast_writers_of_each_kind(self):
        """Writers at 20,000 lines a second: no NUL byte and no line lost
        whatever they are; one that appends is rotated, and what was cut
        in place joins up exactly with what follows it."""
        rate, count = 20000, 40000
        cases = [
            # (what, writer mode, its file stays bounded)
            ("appending, held open", "hold", True),
            ("appending, reopened per line", "reopen", True),
            ("seeking to the end, reopened per line", "seek", False),
        ]
        self.on_collapsing_file_system()
        collapsing = self.root
        for what, mode, bounded in cases:
            with self.subTest(what):
                # A tree of its own, whatever a failed case leaves.
                self.root = collapsing / mode
                name = mode.upper() + ".LOG"
                self.prepare([name], (mode,))
                self.rate = rate
                writer = start_helper(self, WRITER, self.logs / name, mode, "W1", count, rate)
                runs, largest, messages, bound = self.rotate_during(writer, self.configurations[0])
                kept = [m for m in messages if m]
                pieces = self.pieces(name)
                self.assertEqual(sum(p.count(b"\0") for p in pieces), 0, "NUL bytes")
                self.assert_each_line_once(name, "W1", count, duplicates_allowed=len(kept) * count, why=kept[:3])
                if bounded:
                    self.assertLessEqual(largest, bound, (runs, kept[:3]))
                if not kept:
                    self.assertEqual(b"".join(pieces), written_lines("W1", count), "the entries join exactly")
                print("%s at %d lines/s: %d runs, %d kept, largest %d bytes" % (what, rate, runs, len(kept), largest),
                      file=sys.stderr)

    def test_a_held_file_on_ext4_with_bigalloc(self):
        """ext4 cuts in place only whole clusters there (16 KiB): the first
        cut finds that out and keeps the file; the archivers after it take
        whole clusters, and what is cut in place joins exactly."""
        self.on_collapsing_file_system(("-b", "4096", "-O", "bigalloc", "-C", "16384"))
        self.prepare(["CLUSTER.LOG"])
        self.rate, count = 10000, 30000
        writer = start_helper(self, WRITER, self.logs / "CLUSTER.LOG", "hold", "W1", count, self.rate)
        runs, largest, messages, bound = self.rotate_during(writer, self.configurations[0])
        kept = [m for m in messages if m]
        learnt = [m for m in kept if b"clusters of 16384 bytes" in m]
        self.assertEqual(len(learnt), 1, kept)
        # A run that found less than a cluster in the file keeps it too.
        self.assertEqual([m for m in kept if m not in learnt and b"less than one block (16384 bytes)" not in m], [])
        pieces = self.pieces("CLUSTER.LOG")
        self.assert_each_line_once("CLUSTER.LOG", "W1", count, duplicates_allowed=len(kept) * count)
        self.assertLessEqual(largest, bound + 16384, (runs, kept))
        if not kept:
            self.assertEqual(b"".join(pieces), b"".join(b"W1 %08d %s\r\n" % (n, b"x" * 24) for n in range(count)))

    def test_a_writer_outside_the_pid_namespace_keeps_the_file(self):
        """trund in a PID namespace of its own (a container) cannot see a
        writer outside it: the head is not cut under it."""
        self.on_collapsing_file_system()
        self.prepare(["HIDDEN.LOG"])
        probe = subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", "true"], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no PID namespace can be made here: %s" % probe.stderr.decode(errors="replace").strip())
        writer = start_helper(self, WRITER, self.logs / "HIDDEN.LOG", "overwrite", "W1", 400, 1000, "linger")
        self.assertEqual(writer.stdout.readline(), b"written\n")
        # With a /run of its own: root's records there are keyed by process
        # groups, whose numbers mean other processes in the namespace.
        inside = 'mount -t tmpfs -o mode=755 tmpfs /run && exec "$0"'
        done = subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", "sh", "-c", inside,
                               str(harness.program())],
                              cwd=self.configurations[0], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=60,
                              env=harness.trund_environment(self.drives, {"XDG_RUNTIME_DIR": ""}))
        self.assertIn(b"programs outside this PID namespace", done.stderr)
        self.assertEqual((self.logs / "HIDDEN.LOG").read_bytes(),
                         b"".join(b"W1 %08d %s\r\n" % (n, b"x" * 24) for n in range(400)))

    def test_a_writer_that_does_not_append_keeps_the_file(self):
        self.prepare(["OVER.LOG"])
        writer = start_helper(self, WRITER, self.logs / "OVER.LOG", "overwrite", "W1", 200, 1000, "linger")
        self.assertEqual(writer.stdout.readline(), b"written\n")
        done = self.trund(self.configurations[0])
        self.assertIn(b"File is in use by a program that writes without appending (python3, process %d)" %
                      writer.pid, done.stderr)
        self.assert_each_line_once("OVER.LOG", "W1", 200, duplicates_allowed=200)
        self.assertEqual((self.logs / "OVER.LOG").stat().st_size, 200 * LINE_BYTES)

    def test_a_user_who_does_not_own_the_file(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run trund as another user")
        nobody = 65534
        for directory in (self.root, self.root / "c", self.root / "d"):
            directory.mkdir(exist_ok=True)
            os.chmod(directory, 0o755)
        self.prepare(["ROOTS.LOG"])
        # The directories are that user's: the archiver works in no
        # directory that a third user could change.
        home = self.root / "home"
        home.mkdir()
        for directory in (self.logs, self.arc, home):
            os.chown(directory, nobody, nobody)
        try:
            subprocess.run([str(harness.program())], preexec_fn=lambda: os.setuid(nobody), capture_output=True,
                           timeout=10, check=True, cwd="/")
        except (subprocess.CalledProcessError, PermissionError) as failure:
            self.skipTest("the build cannot be run as another user here: %s" % failure)
        writer = start_helper(self, WRITER, self.logs / "ROOTS.LOG", "hold", "W1", 400, 1000, "linger")
        self.assertEqual(writer.stdout.readline(), b"written\n")
        os.chmod(self.logs / "ROOTS.LOG", 0o666)
        done = self.trund(self.configurations[0], user=lambda: os.setuid(nobody), home=home)
        self.assertIn(b"only its owner or root can hold it still (a lease); kept", done.stderr)
        self.assert_each_line_once("ROOTS.LOG", "W1", 400, duplicates_allowed=400)
        self.assertEqual((self.logs / "ROOTS.LOG").stat().st_size, 400 * LINE_BYTES)

    def test_a_fifo_as_the_watched_file_never_blocks(self):
        self.prepare(["PIPE.LOG"])
        (self.configurations[0] / "trund.cfg").write_bytes(b"0\r\nC:\\LOGS\\PIPE.LOG\r\nD:\\ARC\r\n")
        os.mkfifo(self.logs / "PIPE.LOG")
        self.trund(self.configurations[0])
        command = subprocess.run([str(harness.program("command")), "/C del C:\\LOGS\\PIPE.LOG"], capture_output=True,
                                 timeout=10, env=harness.trund_environment(self.drives))
        self.assertEqual((command.returncode, command.stderr), (1, b"del: Access denied\n"))
        self.assertTrue((self.logs / "PIPE.LOG").is_fifo())
        self.assertEqual(list(self.arc.iterdir()), [])


class ArchiverAgainstTiming(unittest.TestCase):
    def setUp(self):
        self.ws = harness.Workspace()
        self.addCleanup(self.ws.close)
        self.logs = self.ws.dir("c/LOGS")
        self.arc = self.ws.dir("d/ARC")
        self.env = harness.trund_environment("C=%s;D=%s" % (self.ws.root / "c", self.ws.root / "d"))

    def pkzip(self, *args):
        return subprocess.Popen([str(harness.program("pkzip"))] + list(args), env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def test_two_archivers_into_one_archive(self):
        for name in ("A.LOG", "B.LOG"):
            (self.logs / name).write_bytes(name.encode() * 20000)
        for _ in range(15):
            both = [self.pkzip("-a", "D:\\ARC\\ONE", "C:\\LOGS\\" + name) for name in ("A.LOG", "B.LOG")]
            for p in both:
                out, err = p.communicate(timeout=60)
                self.assertEqual(p.returncode, 0, err)
        with zipfile.ZipFile(self.arc / "ONE.ZIP") as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(len(z.namelist()), 30)
            self.assertEqual(sum(1 for n in z.namelist() if n.startswith("A")), 15)

    def test_temporary_archives_of_killed_archivers_go_with_the_next(self):
        log = self.logs / "CALLS.LOG"
        log.write_bytes(os.urandom(1 << 20) * 8)
        (self.arc / "OTHER.ZIP.Ab3dE9").write_bytes(b"PK")
        os.chmod(self.arc / "OTHER.ZIP.Ab3dE9", 0o600)
        (self.arc / "NOTES.TXT.backup").write_bytes(b"kept")
        os.chmod(self.arc / "NOTES.TXT.backup", 0o600)
        left = 0
        for _ in range(10):
            archiver = self.pkzip("-a", "D:\\ARC\\ONE", "C:\\LOGS\\CALLS.LOG")
            deadline = time.monotonic() + 30
            while not any(p.name.startswith("ONE.ZIP.") for p in self.arc.iterdir()) and time.monotonic() < deadline:
                time.sleep(0.001)
            time.sleep(random.uniform(0, 0.05))
            archiver.kill()
            archiver.communicate(timeout=30)
            left += sum(1 for p in self.arc.iterdir() if p.name.startswith("ONE.ZIP."))
        self.assertGreater(left, 0, "no killed archiver left a temporary archive: nothing was tried")
        done = self.pkzip("-a", "D:\\ARC\\ONE", "C:\\LOGS\\CALLS.LOG")
        out, err = done.communicate(timeout=60)
        self.assertEqual(done.returncode, 0, err)
        self.assertEqual(sorted(p.name for p in self.arc.iterdir()), ["NOTES.TXT.backup", "ONE.ZIP"])
        with zipfile.ZipFile(self.arc / "ONE.ZIP") as z:
            self.assertIsNone(z.testzip())

    def test_a_file_renamed_over_the_watched_file_while_it_is_read(self):
        (self.logs / "CALLS.LOG").write_bytes(os.urandom(1 << 20) * 48)
        newer = self.logs / "NEWER.LOG"
        newer.write_bytes(b"not archived yet\r\n")
        archiver = self.pkzip("-a", "D:\\ARC\\ONE", "C:\\LOGS\\CALLS.LOG")
        deadline = time.monotonic() + 30
        while not any(self.arc.iterdir()) and time.monotonic() < deadline:
            time.sleep(0.001)
        os.rename(newer, self.logs / "CALLS.LOG")
        out, err = archiver.communicate(timeout=120)
        self.assertEqual(archiver.returncode, 1, err)
        self.assertIn(b"C:\\LOGS\\CALLS.LOG: changed while it was read (replaced)", err)
        self.assertEqual(list(self.arc.iterdir()), [])
        # The del that trund would not run keeps it too: no record was left.
        command = subprocess.run([str(harness.program("command")), "/C del C:\\LOGS\\CALLS.LOG"], env=self.env,
                                 capture_output=True, timeout=10)
        self.assertEqual(command.returncode, 1)
        self.assertIn(b"not known to be archived", command.stderr)
        self.assertEqual((self.logs / "CALLS.LOG").read_bytes(), b"not archived yet\r\n")

    def test_snapshot_then_del_keeps_exactly_what_was_written_since(self):
        log = self.logs / "CALLS.LOG"
        log.write_bytes(b"".join(b"W1 %08d %s\r\n" % (n, b"x" * 24) for n in range(1000)))
        archiver = self.pkzip("-a", "D:\\ARC\\ONE", "C:\\LOGS\\CALLS.LOG")
        archiver.communicate(timeout=30)
        with open(log, "ab") as f:
            f.write(b"W1 %08d %s\r\n" % (1000, b"x" * 24))
        inode = log.stat().st_ino
        command = subprocess.run([str(harness.program("command")), "/C del C:\\LOGS\\CALLS.LOG"], env=self.env,
                                 capture_output=True, timeout=10)
        self.assertEqual(command.returncode, 0, command.stderr)
        self.assertEqual(log.read_bytes(), b"W1 %08d %s\r\n" % (1000, b"x" * 24))
        self.assertNotEqual(log.stat().st_ino, inode)
        # The record is used once: a second del has none.
        self.assertEqual(subprocess.run([str(harness.program("command")), "/C del C:\\LOGS\\CALLS.LOG"],
                                        env=self.env, capture_output=True, timeout=10).returncode, 1)
        self.assertTrue(log.exists())

    def test_a_writer_held_back_in_the_old_file_is_waited_for(self):
        """A writer that found the grown file by its name while del copied
        its tail, and then takes a while to write (held back on a loaded
        machine), has its line taken into the copy, before the line of a
        writer that opened the copy meanwhile."""
        log = self.logs / "CALLS.LOG"
        # A tail that takes del a while to copy, for the first writer to
        # reach the old file meanwhile; a try where it came too late and
        # opened the copy is made again.
        grown = b"grown\r\n" * (1 << 20)
        for attempt in range(10):
            log.write_bytes(b"archived\r\n" * 400)
            self.assertEqual(self.pkzip("-a", "D:\\ARC\\ONE", "C:\\LOGS\\CALLS.LOG").wait(timeout=30), 0)
            with open(log, "ab") as f:
                f.write(grown)
            writers = start_helper(self, HELD_BACK_AND_QUICK_WRITERS, log, 0.3, log.stat().st_ino)
            command = subprocess.run([str(harness.program("command")), "/C del C:\\LOGS\\CALLS.LOG"],
                                     env=self.env, capture_output=True, timeout=10)
            reached, _ = writers.communicate(timeout=10)
            if reached == b"old file\n":
                break
        self.assertEqual(reached, b"old file\n", "the held back writer reached the old file in one of 10 tries")
        self.assertEqual(command.returncode, 0, command.stderr)
        self.assertEqual(log.read_bytes(), grown + b"held back\r\nquick\r\n")
        self.assertEqual([p.name for p in self.logs.iterdir()], ["CALLS.LOG"])

    def test_a_file_leased_by_another_runs_del_is_waited_for(self):
        """While another run's del holds a write lease on the copy that
        replaces the file, an open that does not block is refused; the
        archiver opens it once the lease is given back."""
        log = self.logs / "CALLS.LOG"
        log.write_bytes(b"leased\r\n" * 1000)
        holder = start_helper(self, LEASE_HOLDER, log, 0.5)
        archiver = self.pkzip("-a", "D:\\ARC\\ONE", "C:\\LOGS\\CALLS.LOG")
        out, err = archiver.communicate(timeout=30)
        self.assertEqual(holder.communicate(timeout=10)[0], b"refused while held\n")
        self.assertEqual(archiver.returncode, 0, err)
        with zipfile.ZipFile(self.arc / "ONE.ZIP") as z:
            self.assertEqual(z.read("CALLS.LOG"), b"leased\r\n" * 1000)

    def test_rewritten_or_truncated_after_archiving_is_kept(self):
        log = self.logs / "CALLS.LOG"
        for change, words in ((lambda f: (f.seek(5), f.write(b"!")), b"rewritten"),
                              (lambda f: f.truncate(100), b"shorter now")):
            log.write_bytes(b"x" * 5000)
            self.pkzip("-a", "D:\\ARC\\ONE", "C:\\LOGS\\CALLS.LOG").communicate(timeout=30)
            with open(log, "r+b") as f:
                change(f)
            kept = log.read_bytes()
            command = subprocess.run([str(harness.program("command")), "/C del C:\\LOGS\\CALLS.LOG"], env=self.env,
                                     capture_output=True, timeout=10)
            self.assertEqual(command.returncode, 1)
            self.assertIn(words, command.stderr)
            self.assertEqual(log.read_bytes(), kept)


def run_of(group):
    """The run key of a process group: its number and its leader's start time
    (0 when the leader has ended, as the stand-ins read it then)."""
    try:
        fields = Path("/proc/%d/stat" % group).read_text().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return "%d-0" % group
    return "%d-%s" % (group, fields[19])


class LeftoversOfKilledRuns(unittest.TestCase):
    """What a del that was killed leaves beside the file goes with the next
    archiver, once its run has ended and only when nothing is lost."""

    def test_hidden_files_of_ended_runs(self):
        ws = harness.Workspace()
        self.addCleanup(ws.close)
        logs = ws.dir("c/LOGS")
        env = harness.trund_environment("C=%s" % (ws.root / "c"))
        head, tail = b"archived line\r\n" * 300, b"kept line\r\n" * 20
        ended, live = "999999-0", run_of(os.getpgrp())
        cases = [
            # (hidden name, its bytes, removed)
            (".trund-new-%s-00000001" % ended, tail, True),
            (".trund-old-%s-%d-00000002" % (ended, len(head)), head, True),
            (".trund-old-%s-%d-00000003" % (ended, len(head)), head + tail, True),
            (".trund-old-%s-%d-00000004" % (ended, len(head)), head + tail + b"only here\r\n", False),
            (".trund-old-%s-%d-00000005" % (live, len(head)), head, False),
            (".trund-new-%s-00000006" % live, tail, False),
        ]
        for what, contents, removed in cases:
            with self.subTest(what):
                log = logs / "CALLS.LOG"
                log.write_bytes(tail)
                (logs / what).write_bytes(contents)
                archiver = subprocess.run([str(harness.program("pkzip")), "-a", "C:\\ARC", "C:\\LOGS\\CALLS.LOG"],
                                          env=env, capture_output=True, timeout=30)
                self.assertEqual(archiver.returncode, 0, archiver.stderr)
                self.assertEqual((logs / what).exists(), not removed)
                self.assertEqual(log.read_bytes(), tail)
                (logs / what).unlink(missing_ok=True)
        # The file itself under a second name is no leftover to keep.
        os.link(logs / "CALLS.LOG", logs / (".trund-old-%s-%d-00000007" % (ended, 999999)))
        subprocess.run([str(harness.program("pkzip")), "-a", "C:\\ARC", "C:\\LOGS\\CALLS.LOG"], env=env,
                       capture_output=True, timeout=30, check=True)
        self.assertEqual([p.name for p in logs.iterdir()], ["CALLS.LOG"])

    def test_del_of_a_link_without_a_record_keeps_it(self):
        ws = harness.Workspace()
        self.addCleanup(ws.close)
        logs = ws.dir("c/LOGS")
        ws.write("c/LOGS/TARGET.LOG", b"line\r\n")
        os.symlink("TARGET.LOG", logs / "LINK.LOG")
        command = subprocess.run([str(harness.program("command")), "/C del C:\\LOGS\\LINK.LOG"], capture_output=True,
                                 timeout=10, env=harness.trund_environment("C=%s" % (ws.root / "c")))
        self.assertEqual(command.returncode, 1)
        self.assertIn(b"not known to be archived", command.stderr)
        self.assertTrue((logs / "LINK.LOG").is_symlink())


class TrundEndedWhileTheArchiverRuns(unittest.TestCase):
    def test_sigterm_is_passed_on_and_waited_for(self):
        ws = harness.Workspace()
        self.addCleanup(ws.close)
        data = os.urandom(1 << 20) * 64
        log = ws.write("c/LOGS/CALLS.LOG", data)
        arc = ws.dir("d/ARC")
        ws.write("c/trund.cfg", b"100\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n")
        trund = subprocess.Popen([str(harness.program())], cwd=ws.root / "c", stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True,
                                 env=harness.trund_environment("C=%s;D=%s" % (ws.root / "c", ws.root / "d")))
        deadline = time.monotonic() + 30
        while not any(arc.iterdir()) and time.monotonic() < deadline:
            time.sleep(0.001)
        children = Path("/proc/%d/task/%d/children" % (trund.pid, trund.pid)).read_text().split()
        self.assertEqual(len(children), 1, "the archiver runs")
        trund.send_signal(signal.SIGTERM)
        trund.communicate(timeout=30)
        self.assertEqual(trund.returncode, -signal.SIGTERM)
        # trund ended only after the archiver had, which removed its
        # temporary archive; the file is kept.
        self.assertFalse(Path("/proc", children[0]).exists())
        self.assertEqual(list(arc.iterdir()), [])
        self.assertEqual(log.read_bytes(), data)


# Once del creates the copy of the file's tail (it holds the file's lease
# then), one writer opens the file by its name: it waits until del lets it
# go on into the old file, and then takes its time (seconds) to write
# there; another opens the name, by then the copy, once the first has its
# file. It says whether the first reached the old file (the inode given)
# or came too late and opened the copy.
LEASE_HOLDER = r"""
import fcntl, os, signal, sys, time
path, hold = sys.argv[1], float(sys.argv[2])
# A broken lease is told by SIGIO, whose default would end the holder.
signal.signal(signal.SIGIO, signal.SIG_IGN)
fd = os.open(path, os.O_RDONLY)
fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)
print("ready", flush=True)
# Held until someone else's open is refused (the lease is being broken),
# then a while longer, as del lets writers catch up.
deadline = time.monotonic() + 10
while fcntl.fcntl(fd, fcntl.F_GETLEASE) == fcntl.F_WRLCK and time.monotonic() < deadline:
    time.sleep(0.001)
refused = fcntl.fcntl(fd, fcntl.F_GETLEASE) != fcntl.F_WRLCK
time.sleep(hold)
fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_UNLCK)
os.close(fd)
print("refused while held" if refused else "never asked", flush=True)
"""


HELD_BACK_AND_QUICK_WRITERS = r"""
import ctypes, os, sys, threading, time
libc = ctypes.CDLL(None, use_errno=True)
path, hold, old_inode = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
watch = libc.inotify_init1(os.O_CLOEXEC)
libc.inotify_add_watch(watch, os.path.dirname(path).encode(), 0x100)  # IN_CREATE
print("ready", flush=True)
os.read(watch, 4096)
held_back = os.open(path, os.O_WRONLY | os.O_APPEND)


def quick():
    fd = os.open(path, os.O_WRONLY | os.O_APPEND)
    os.write(fd, b"quick\r\n")
    os.close(fd)


second = threading.Thread(target=quick)
second.start()
time.sleep(hold)
os.write(held_back, b"held back\r\n")
reached = "old file" if os.fstat(held_back).st_ino == old_inode else "copy"
os.close(held_back)
second.join()
print(reached, flush=True)
"""


# Per trial: the path to watch and a delay come on stdin; once its watch
# is set it answers "ready"; when the file is opened (by del) it waits
# that long, opens it for appending, writes a line, and answers whether
# the file it wrote into still had a name (its link count).
RACING_WRITER = r"""
import ctypes, os, struct, sys, time
libc = ctypes.CDLL(None, use_errno=True)
for order in sys.stdin:
    path, delay = order.split()
    watch = libc.inotify_init1(os.O_CLOEXEC)
    libc.inotify_add_watch(watch, path.encode(), 0x20)  # IN_OPEN
    print("ready", flush=True)
    os.read(watch, 4096)
    until = time.perf_counter() + float(delay)
    while time.perf_counter() < until:
        pass
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    os.write(fd, b"raced\n")
    links = os.fstat(fd).st_nlink
    os.close(fd)
    os.close(watch)
    print(links, flush=True)
"""


class DeleteAgainstAnOpeningWriter(unittest.TestCase):
    def test_no_write_goes_into_a_removed_file(self):
        started = time.monotonic()
        lanes, trials = 20, 1000
        ws = harness.Workspace()
        self.addCleanup(ws.close)
        env = harness.trund_environment("C=%s" % ws.root)
        outcomes = collections.Counter()
        into_removed, lost = [], []

        def lane(number):
            writer = subprocess.Popen([sys.executable, "-c", RACING_WRITER], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, text=True, bufsize=1)
            directory = ws.dir("lane%d" % number)
            # One file per trial, all archived at once, each with its record.
            names = ["R%03d.LOG" % trial for trial in range(trials // lanes)]
            for name in names:
                (directory / name).write_bytes(b"line\n")
            added = subprocess.run([str(harness.program("pkzip")), "-a", "C:\\LANE%d\\ARC" % number] +
                                   ["C:\\LANE%d\\%s" % (number, name) for name in names],
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
            assert added.returncode == 0, added.stderr
            for trial, name in enumerate(names):
                path = directory / name
                # Spread over the time del takes, so that some opens come
                # at each of its steps.
                writer.stdin.write("%s %f\n" % (path, random.uniform(0, 0.002)))
                writer.stdin.flush()
                assert writer.stdout.readline() == "ready\n"
                done = subprocess.run([str(harness.program("command")), "/C del C:\\LANE%d\\%s" % (number, name)],
                                      env=env, capture_output=True, timeout=10)
                links = int(writer.stdout.readline())
                if links == 0:
                    into_removed.append((number, trial, done.stderr))
                # Its line is in the file that has the name: the tail del
                # kept, the file it kept, or a new file.
                left = path.read_bytes() if path.exists() else b""
                if not left.endswith(b"raced\n"):
                    lost.append((number, trial, left, done.stderr))
                outcomes[(done.returncode, left)] += 1
                path.unlink(missing_ok=True)
            writer.communicate()

        threads = [threading.Thread(target=lane, args=(n,)) for n in range(lanes)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(sum(outcomes.values()), trials)
        self.assertEqual(into_removed, [], outcomes)
        self.assertEqual(lost, [], outcomes)
        print("%d trials in %.1f s: (del status, the file afterwards): %s" %
              (trials, time.monotonic() - started, dict(outcomes)), file=sys.stderr)


if __name__ == "__main__":
    harness.main()
