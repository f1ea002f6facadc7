"""The stand-in archiver on real files: real ZIP archives checked with
unzip, DOS names through the drive map, and every way adding can fail
leaving the archive as it was."""

import os
import pty
import random
import resource
import select
import signal
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

import harness
from harness import archive_is_sound, entry_bytes, unzip


def text_log(size, seed=1996):
    rnd = random.Random(seed)
    lines = []
    total = 0
    while total < size:
        line = b"06-14-1996 09:05:%02d CALL %07d EXT %04d\r\n" % (rnd.randrange(60), rnd.randrange(10**7),
                                                                 rnd.randrange(10**4))
        lines.append(line)
        total += len(line)
    return b"".join(lines)[:size]


def entry_names(archive):
    with zipfile.ZipFile(archive) as z:
        return z.namelist()


def read_to_the_end(controller):
    """What the terminal's other side still has to give, until it closes
    or stays silent for a second."""
    shown = b""
    while select.select([controller], [], [], 1)[0]:
        try:
            chunk = os.read(controller, 65536)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    return shown


def leftovers(directory, keep):
    return sorted(p.name for p in Path(directory).iterdir() if p.name not in keep)


class PkzipTest(unittest.TestCase):
    def setUp(self):
        self.ws = harness.Workspace()
        self.addCleanup(self.ws.close)
        self.logs = self.ws.dir("c/LOGS")
        self.arc = self.ws.dir("d/ARC")
        self.drives = "C=%s;D=%s" % (self.ws.root / "c", self.ws.root / "d")

    def pkzip(self, *args, stdout=subprocess.PIPE):
        env = dict(os.environ, TRUND_DRIVES=self.drives)
        return subprocess.run([str(harness.program("pkzip"))] + list(args), cwd=self.ws.root, env=env,
                              stdout=stdout, stderr=subprocess.PIPE, timeout=300, check=False)

    def start_pkzip(self, *args, stdout=subprocess.PIPE):
        env = dict(os.environ, TRUND_DRIVES=self.drives)
        # A test run in the background inherits SIGINT ignored, which the
        # archiver rightly keeps ignored: give it the default back.
        def defaults():
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT and others would leave a core

        return subprocess.Popen([str(harness.program("pkzip"))] + list(args), cwd=self.ws.root, env=env,
                                stdout=stdout, stderr=subprocess.PIPE, preexec_fn=defaults)

    def test_archive_holds_the_file_byte_for_byte_with_its_time(self):
        data = text_log(3 * 1024 * 1024 + 11) + bytes(range(256)) + b"\x1a tail"
        log = self.logs / "calls.log"  # lower case on disk: found all the same
        log.write_bytes(data)
        stamp = time.mktime((1996, 6, 14, 9, 5, 30, 0, 0, -1))
        os.utime(log, (stamp, stamp))
        done = self.pkzip("-a", "D:\\ARC\\060905", "C:\\LOGS\\CALLS.LOG")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, rb"^Adding: CALLS\.LOG \.\.\. deflated [0-9]+%\n$")
        archive = self.arc / "060905.ZIP"
        self.assertEqual(entry_names(archive), ["CALLS.LOG"])
        self.assertEqual(entry_bytes(archive, "CALLS.LOG"), data)
        self.assertTrue(archive_is_sound(archive))
        self.assertIn("CALLS.LOG", unzip("-l", str(archive)).stdout.decode())
        with zipfile.ZipFile(archive) as z:
            info = z.getinfo("CALLS.LOG")
            self.assertEqual(info.date_time, (1996, 6, 14, 9, 5, 30))
            self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED)
            self.assertLess(info.compress_size, len(data) // 2)
        self.assertEqual(leftovers(self.arc, {"060905.ZIP"}), [])
        self.assertEqual(log.read_bytes(), data, "the file itself is left alone")

    def test_empty_file_is_added(self):
        (self.logs / "EMPTY.LOG").write_bytes(b"")
        done = self.pkzip("-a", "D:\\ARC\\E", "C:\\LOGS\\EMPTY.LOG")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(entry_bytes(self.arc / "E.ZIP", "EMPTY.LOG"), b"")

    def test_same_name_again_keeps_both_copies_under_variants(self):
        log = self.logs / "CALLS.LOG"
        contents = [b"first run\r\n", b"second run\r\n" * 1000, b"third\r\n"]
        for data in contents:
            log.write_bytes(data)
            done = self.pkzip("-a", "D:\\ARC\\060905", "C:\\LOGS\\CALLS.LOG")
            self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"Adding: CALLS.LOG as CALLS~2.LOG ... deflated", done.stdout)
        archive = self.arc / "060905.ZIP"
        self.assertEqual(entry_names(archive), ["CALLS.LOG", "CALLS~1.LOG", "CALLS~2.LOG"])
        for name, data in zip(entry_names(archive), contents):
            self.assertEqual(entry_bytes(archive, name), data)
        self.assertTrue(archive_is_sound(archive))

    def test_several_files_in_one_command(self):
        (self.logs / "A.LOG").write_bytes(b"a" * 5000)
        (self.logs / "B.LOG").write_bytes(b"b\r\n")
        done = self.pkzip("-a", "D:\\ARC\\TWO", "C:\\LOGS\\A.LOG", "C:\\LOGS\\B.LOG", "C:\\LOGS\\A.LOG")
        self.assertEqual(done.returncode, 0, done.stderr)
        archive = self.arc / "TWO.ZIP"
        self.assertEqual(entry_names(archive), ["A.LOG", "B.LOG", "A~1.LOG"])
        self.assertEqual(entry_bytes(archive, "A~1.LOG"), b"a" * 5000)

    def test_zip_ending_only_without_an_extension(self):
        (self.logs / "CALLS.LOG").write_bytes(b"x\r\n")
        for given, on_disk in [("D:\\ARC\\PLAIN", "PLAIN.ZIP"), ("D:\\ARC\\KEPT.ARC", "KEPT.ARC"),
                               ("d:\\arc\\lower", "LOWER.ZIP")]:
            done = self.pkzip("-a", given, "C:\\LOGS\\CALLS.LOG")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertTrue((self.arc / on_disk).is_file(), given)
            self.assertEqual(entry_names(self.arc / on_disk), ["CALLS.LOG"])

    def test_existing_archive_in_another_case_is_added_to(self):
        (self.logs / "CALLS.LOG").write_bytes(b"new\r\n")
        with zipfile.ZipFile(self.arc / "060905.zip", "w") as z:
            z.writestr("OLD.TXT", b"kept")
        done = self.pkzip("-a", "D:\\ARC\\060905", "C:\\LOGS\\CALLS.LOG")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(leftovers(self.arc, set()), ["060905.zip"])
        self.assertEqual(entry_names(self.arc / "060905.zip"), ["OLD.TXT", "CALLS.LOG"])
        self.assertEqual(entry_bytes(self.arc / "060905.zip", "OLD.TXT"), b"kept")

    def test_missing_archive_directory(self):
        (self.logs / "CALLS.LOG").write_bytes(b"x\r\n")
        for archive in ["D:\\NOWHERE\\060905", "E:\\060905", "C:\\LOGS\\CALLS.LOG\\060905"]:
            done = self.pkzip("-a", archive, "C:\\LOGS\\CALLS.LOG")
            self.assertEqual(done.returncode, 3, archive)
            self.assertIn(b"Path not found", done.stderr)
        self.assertEqual(leftovers(self.arc, set()), [])
        self.assertEqual(leftovers(self.logs, set()), ["CALLS.LOG"])

    def test_missing_file_is_not_added_and_others_are(self):
        (self.logs / "HERE.LOG").write_bytes(b"here\r\n")
        done = self.pkzip("-a", "D:\\ARC\\X", "C:\\LOGS\\GONE.LOG")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"C:\\LOGS\\GONE.LOG: File not found", done.stderr)
        self.assertFalse((self.arc / "X.ZIP").exists(), "no archive is made for nothing")
        done = self.pkzip("-a", "D:\\ARC\\X", "C:\\LOGS\\GONE.LOG", "C:\\LOGS\\HERE.LOG", "C:\\NODIR\\A.LOG")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"Path not found", done.stderr)
        self.assertEqual(entry_names(self.arc / "X.ZIP"), ["HERE.LOG"])

    def test_directory_and_bad_names_are_not_files(self):
        self.ws.dir("c/LOGS/SUB")
        os.mkfifo(self.logs / "PIPE.LOG")
        for name, words in [("C:\\LOGS\\SUB", b"Is a directory"), ("C:\\LOGS\\A+B.LOG", b"Bad file name"),
                            ("C:\\LOGS\\NUL", b"a device is not a file"),
                            ("C:\\LOGS\\PIPE.LOG", b"Not a regular file")]:
            done = self.pkzip("-a", "D:\\ARC\\X", name)
            self.assertEqual(done.returncode, 1, name)
            self.assertEqual(done.stderr, b"pkzip: %s: %s\n" % (name.encode(), words), name)
        self.assertEqual(leftovers(self.arc, set()), [])

    def test_archive_names_that_are_no_archive(self):
        (self.logs / "CALLS.LOG").write_bytes(b"x\r\n")
        os.mkfifo(self.arc / "PIPE.ZIP")
        os.symlink("/dev/null", self.arc / "NULL.ZIP")
        self.ws.dir("d/ARC/SUB.ZIP")
        for archive, message in [
                ("D:\\ARC\\PIPE", b"D:\\ARC\\PIPE.ZIP: Not a regular file (left as it was)"),
                ("D:\\ARC\\NULL", b"D:\\ARC\\NULL.ZIP: Not a regular file (left as it was)"),
                ("D:\\ARC\\SUB.ZIP", b"D:\\ARC\\SUB.ZIP: cannot open: Is a directory"),
                ("D:\\ARC\\NUL", b"D:\\ARC\\NUL.ZIP: cannot write: a device is not an archive"),
                ("D:\\ARC\\", b"D:\\ARC\\: cannot write: Bad file name"),
                ("D:\\ARC\\.ZIP", b"D:\\ARC\\.ZIP: cannot write: Bad file name")]:
            done = self.pkzip("-a", archive, "C:\\LOGS\\CALLS.LOG")
            self.assertEqual((done.returncode, done.stderr), (3, b"pkzip: " + message + b"\n"), archive)
        self.assertEqual(leftovers(self.arc, set()), ["NULL.ZIP", "PIPE.ZIP", "SUB.ZIP"])
        self.assertTrue((self.arc / "PIPE.ZIP").is_fifo())
        self.assertEqual(os.readlink(self.arc / "NULL.ZIP"), "/dev/null")

    def test_bad_command_lines(self):
        for args in [[], ["-a"], ["-a", "D:\\ARC\\X"], ["-d", "D:\\ARC\\X", "C:\\LOGS\\A"], ["D:\\ARC\\X", "A"]]:
            done = self.pkzip(*args)
            self.assertEqual(done.returncode, 2, args)
            self.assertIn(b"usage: pkzip -a ARCHIVE FILE...", done.stderr)
        self.assertEqual(leftovers(self.arc, set()), [])

    def test_something_that_is_not_an_archive_is_left_alone(self):
        (self.logs / "CALLS.LOG").write_bytes(b"x\r\n")
        for content in [b"", b"this is not a zip file\r\n" * 10]:
            (self.arc / "060905.ZIP").write_bytes(content)
            done = self.pkzip("-a", "D:\\ARC\\060905", "C:\\LOGS\\CALLS.LOG")
            self.assertEqual(done.returncode, 3)
            self.assertIn(b"Not a ZIP archive", done.stderr)
            self.assertEqual((self.arc / "060905.ZIP").read_bytes(), content)
            self.assertEqual(leftovers(self.arc, {"060905.ZIP"}), [])

    def test_file_appended_to_while_archived_is_added_as_it_was(self):
        log = self.logs / "CALLS.LOG"
        first = text_log(96 * 1024 * 1024)
        log.write_bytes(first)
        child = self.start_pkzip("-a", "D:\\ARC\\060905", "C:\\LOGS\\CALLS.LOG")
        appended = b""
        with open(log, "ab") as appending:
            while child.poll() is None:
                line = b"06-14-1996 09:05:31 CALL 0000001 EXT 0001\r\n"
                appending.write(line)
                appending.flush()
                appended += line
                time.sleep(0.001)
        out, err = child.communicate()
        self.assertEqual(child.returncode, 0, err)
        # The first N bytes, N the size when the read began; the rest
        # stays for the next time.
        stored = entry_bytes(self.arc / "060905.ZIP", "CALLS.LOG")
        self.assertEqual(log.read_bytes(), first + appended)
        self.assertEqual(stored, (first + appended)[:len(stored)])
        self.assertGreaterEqual(len(stored), len(first))
        self.assertLess(len(stored), len(first + appended))

    def test_file_rewritten_or_truncated_while_archived_is_not_added(self):
        log = self.logs / "CALLS.LOG"
        for change, words in [(lambda f: (f.seek(0), f.write(b"#")), b"(rewritten)"),
                              (lambda f: f.truncate(1000), b"(truncated)")]:
            log.write_bytes(text_log(32 * 1024 * 1024))
            child = self.start_pkzip("-a", "D:\\ARC\\060905", "C:\\LOGS\\CALLS.LOG")
            # Once the new archive holds some compressed bytes, the file's
            # first bytes have been read.
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not any(
                    p.stat().st_size > (1 << 20) for p in self.arc.iterdir() if p.name != "060905.ZIP"):
                time.sleep(0.001)
            with open(log, "r+b") as f:
                change(f)
            out, err = child.communicate()
            self.assertEqual(child.returncode, 1, err)
            self.assertIn(b"C:\\LOGS\\CALLS.LOG: changed while it was read " + words, err)
            self.assertIn(b"not added", out)
            self.assertEqual(leftovers(self.arc, set()), [])

    def test_signal_while_writing_leaves_only_the_old_archive(self):
        (self.logs / "CALLS.LOG").write_bytes(text_log(96 * 1024 * 1024))
        with zipfile.ZipFile(self.arc / "060905.ZIP", "w") as z:
            z.writestr("EARLIER.LOG", b"earlier")
        before = (self.arc / "060905.ZIP").read_bytes()
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE,
                              signal.SIGALRM, signal.SIGUSR1, signal.SIGUSR2, signal.SIGXFSZ, signal.SIGVTALRM,
                              signal.SIGPROF, signal.SIGXCPU):
            child = self.start_pkzip("-a", "D:\\ARC\\060905", "C:\\LOGS\\CALLS.LOG")
            deadline = time.monotonic() + 60
            while not leftovers(self.arc, {"060905.ZIP"}) and child.poll() is None and time.monotonic() < deadline:
                time.sleep(0.001)
            self.assertTrue(leftovers(self.arc, {"060905.ZIP"}), "the temporary archive was seen")
            child.send_signal(signal_number)
            child.communicate()
            self.assertEqual(child.returncode, -signal_number)
            self.assertEqual(leftovers(self.arc, {"060905.ZIP"}), [], signal_number)
            self.assertEqual((self.arc / "060905.ZIP").read_bytes(), before)

    def test_progress_line_ended_when_interrupted(self):
        (self.logs / "CALLS.LOG").write_bytes(text_log(96 * 1024 * 1024))
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            controller, terminal = pty.openpty()
            child = self.start_pkzip("-a", "D:\\ARC\\060905", "C:\\LOGS\\CALLS.LOG", stdout=terminal)
            os.close(terminal)
            shown = b""
            while b"%" not in shown and select.select([controller], [], [], 30)[0]:
                shown += os.read(controller, 65536)
            child.send_signal(signal_number)
            child.communicate(timeout=60)
            shown += read_to_the_end(controller)
            os.close(controller)
            self.assertEqual(child.returncode, -signal_number)
            self.assertRegex(shown, rb"\rAdding: CALLS\.LOG \.\.\. [0-9]+%\r\n$")

    def test_progress_on_a_terminal(self):
        (self.logs / "CALLS.LOG").write_bytes(text_log(4 * 1024 * 1024))
        controller, terminal = pty.openpty()
        try:
            done = self.pkzip("-a", "D:\\ARC\\060905", "C:\\LOGS\\CALLS.LOG", stdout=terminal)
            os.close(terminal)
            terminal = None
            shown = read_to_the_end(controller)
        finally:
            if terminal is not None:
                os.close(terminal)
            os.close(controller)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"\rAdding: CALLS.LOG ... 0%", shown)
        self.assertRegex(shown, rb"\rAdding: CALLS\.LOG \.\.\. deflated [0-9]+%")
        self.assertEqual(entry_bytes(self.arc / "060905.ZIP", "CALLS.LOG"), text_log(4 * 1024 * 1024))


class TrundThroughTheStandInsTest(unittest.TestCase):
    """trund over its limit: the bundled interpreter runs the archiver, and
    the delete only when the archiver added the file."""

    def setUp(self):
        self.ws = harness.Workspace()
        self.addCleanup(self.ws.close)
        self.data = text_log(200000)
        self.log = self.ws.write("c/LOGS/CALLS.LOG", self.data)
        self.drives = "C=%s;D=%s" % (self.ws.root / "c", self.ws.root / "d")

    def run_trund(self, archive_dir):
        self.ws.write("c/trund.cfg", b"100000\r\nC:\\LOGS\\CALLS.LOG\r\n" + archive_dir + b"\r\n")
        return harness.run_trund(self.ws.root / "c", drives=self.drives)

    def test_file_archived_then_deleted(self):
        arc = self.ws.dir("d/ARC")
        status, out = self.run_trund(b"D:\\ARC")
        self.assertEqual(status, 0)
        archives = leftovers(arc, set())
        self.assertEqual(len(archives), 1, out)
        self.assertRegex(archives[0], r"^[0-9]{6}\.ZIP$")
        self.assertIn(b"\r\npkzip -a D:\\ARC\\%s C:\\LOGS\\CALLS.LOG\r\n" % archives[0][:6].encode(), out)
        self.assertIn(b"Adding: CALLS.LOG ... deflated", out)
        self.assertEqual(entry_bytes(arc / archives[0], "CALLS.LOG"), self.data)
        self.assertFalse(self.log.exists())

    def test_file_kept_when_the_archiver_fails(self):
        status, out = self.run_trund(b"D:\\NOWHERE")
        self.assertEqual(status, 0)
        self.assertRegex(out, rb"\r\npkzip -a D:\\NOWHERE\\[0-9]{6} C:\\LOGS\\CALLS.LOG\r\n")
        self.assertEqual(self.log.read_bytes(), self.data)


class PkzipOnItsOwnFileSystemTest(unittest.TestCase):
    """Failures of the disk itself, on a small file system mounted for the
    test (skipped where mounting is not allowed)."""

    def setUp(self):
        self.ws = harness.Workspace()
        self.addCleanup(self.ws.close)
        self.logs = self.ws.dir("c/LOGS")
        self.mount_point = self.ws.dir("d")
        self.drives = "C=%s;D=%s" % (self.ws.root / "c", self.mount_point)

    def mount(self, options):
        # A tmpfs is made writable by everybody unless told: the archiver
        # would refuse it before it tried to write.
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=755," + options, "tmpfs", str(self.mount_point)],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        if done.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + done.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["umount", str(self.mount_point)], check=False)

    def pkzip(self, *args):
        env = dict(os.environ, TRUND_DRIVES=self.drives)
        return subprocess.run([str(harness.program("pkzip"))] + list(args), cwd=self.ws.root, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300, check=False)

    def test_full_disk_leaves_the_old_archive(self):
        self.mount("size=256k")
        with zipfile.ZipFile(self.mount_point / "060905.ZIP", "w") as z:
            z.writestr("EARLIER.LOG", b"earlier")
        before = (self.mount_point / "060905.ZIP").read_bytes()
        (self.logs / "CALLS.LOG").write_bytes(random.Random(5).randbytes(1024 * 1024))
        done = self.pkzip("-a", "D:\\060905", "C:\\LOGS\\CALLS.LOG")
        self.assertEqual(done.returncode, 3)
        self.assertIn(b"Disk full", done.stderr)
        self.assertEqual((self.mount_point / "060905.ZIP").read_bytes(), before)
        self.assertEqual(leftovers(self.mount_point, {"060905.ZIP"}), [])

    def test_read_only_file_system_leaves_the_old_archive(self):
        self.mount("size=1m")
        with zipfile.ZipFile(self.mount_point / "060905.ZIP", "w") as z:
            z.writestr("EARLIER.LOG", b"earlier")
        before = (self.mount_point / "060905.ZIP").read_bytes()
        remount = subprocess.run(["mount", "-o", "remount,ro", str(self.mount_point)], check=False)
        self.assertEqual(remount.returncode, 0)
        (self.logs / "CALLS.LOG").write_bytes(b"x\r\n")
        for archive in ["D:\\060905", "D:\\NEW"]:
            done = self.pkzip("-a", archive, "C:\\LOGS\\CALLS.LOG")
            self.assertEqual(done.returncode, 3, archive)
            self.assertIn(b"cannot write: Read-only file system", done.stderr)
        self.assertEqual((self.mount_point / "060905.ZIP").read_bytes(), before)
        self.assertEqual(leftovers(self.mount_point, {"060905.ZIP"}), [])


if __name__ == "__main__":
    harness.main()
