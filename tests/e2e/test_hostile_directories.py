"""Root runs trund on directories that another user (nobody) controls or
can reach, and that user attacks: one row per attack. Each row checks that
nothing outside the log and archive directories was read or written (root's
files elsewhere keep their bytes, times and mode), that nothing waited past
its bound, and that the log is whole: kept as it was, or archived and
removed."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

import harness

NOBODY = 65534
LOG = b"".join(b"%05d a line of the watched file\r\n" % n for n in range(300))
# The attacker's own programs run as nobody, who cannot reach the test's
# Python (it may live in root's home).
SYSTEM_PYTHON = "/usr/bin/python3"

# As nobody: holds flock on a directory until its standard input closes.
HOLD_LOCK = r"""
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.flock(fd, fcntl.LOCK_EX)
print("ready", flush=True)
sys.stdin.read()
"""

# As nobody: replaces every temporary file of del's that appears by a FIFO,
# until its standard input closes.
SWAP_FOR_FIFO = r"""
import os, sys, threading
directory = sys.argv[1]
done = threading.Event()
threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
print("ready", flush=True)
while not done.is_set():
    for name in os.listdir(directory):
        if name.startswith(".trund-new-"):
            try:
                os.unlink(os.path.join(directory, name))
                os.mkfifo(os.path.join(directory, name))
            except OSError:
                pass
"""


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def coming_archive_names():
    """The names trund gives the archive now and in the next minutes
    (month, hour, minute)."""
    now = time.time()
    return sorted({time.strftime("%m%H%M", time.localtime(now + 60 * k)) + ".ZIP" for k in range(3)})


class HostileDirectories(unittest.TestCase):
    def setUp(self):
        self.umask = os.umask(0o022)
        os.umask(self.umask)
        if os.geteuid() != 0:
            self.skipTest("the attacks need root running trund and another user attacking")
        try:
            import pwd
            pwd.getpwuid(NOBODY)
        except KeyError:
            self.skipTest("this machine has no user nobody (%d) to attack with" % NOBODY)
        if not os.access(SYSTEM_PYTHON, os.X_OK):
            self.skipTest("%s is missing: the attacker's programs run as nobody with it" % SYSTEM_PYTHON)

    def prepare(self):
        """The two directories, a working directory and root's files elsewhere."""
        # Reachable by nobody, but root's: nobody may only do what a row allows.
        self.root = Path(tempfile.mkdtemp(prefix="trund-hostile-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.root.chmod(0o755)
        self.logs = self.root / "c" / "LOGS"
        self.arc = self.root / "d" / "ARC"
        self.work = self.root / "c" / "WORK"
        self.outside = self.root / "outside"
        for directory in (self.logs, self.arc, self.work, self.outside):
            directory.mkdir(parents=True)
            directory.chmod(0o755)
        (self.work / "trund.cfg").write_bytes(b"100\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n")
        self.log = self.logs / "CALLS.LOG"
        self.log.write_bytes(LOG)
        self.log.chmod(0o600)
        # Root's files elsewhere, which no run may read or change: a log and
        # an archive of root's only.
        (self.outside / "secret.log").write_bytes(b"root only\r\n" * 300)
        with zipfile.ZipFile(self.outside / "secret.zip", "w") as z:
            z.writestr("SECRET.LOG", b"root only\r\n")
        self.secrets = {p.name: p.read_bytes() for p in self.outside.iterdir()}
        for secret in self.outside.iterdir():
            secret.chmod(0o600)
            # An access time before the modification time: a read sets it
            # (relatime), so a read is seen.
            info = secret.stat()
            os.utime(secret, ns=(info.st_mtime_ns - 10**10, info.st_mtime_ns))
        self.before = self.outside_state()

    def outside_state(self):
        """What root's files elsewhere show without being read."""
        return {path.name: (path.lstat().st_mtime_ns, path.lstat().st_atime_ns, path.lstat().st_mode,
                            path.lstat().st_uid) for path in self.outside.iterdir()}

    def assert_outside_untouched(self):
        self.assertEqual(self.outside_state(), self.before, "root's files elsewhere were neither read nor changed")
        self.assertEqual({p.name: p.read_bytes() for p in self.outside.iterdir()}, self.secrets)

    def as_nobody(self, code, *args):
        """Runs code as nobody until the row ends; answers once it is ready."""
        helper = subprocess.Popen([SYSTEM_PYTHON, "-c", code] + [str(a) for a in args], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, preexec_fn=as_nobody, cwd="/")
        self.addCleanup(helper.stdout.close)
        self.addCleanup(helper.wait, 10)
        self.addCleanup(helper.stdin.close)
        self.assertEqual(helper.stdout.readline(), b"ready\n")
        return helper

    def nobody_does(self, *argv):
        subprocess.run(list(argv), preexec_fn=as_nobody, check=True, timeout=10, cwd="/")

    def trund(self, timeout=30, env_extra=None):
        drives = "C=%s;D=%s" % (self.root / "c", self.root / "d")
        return subprocess.run([str(harness.program())], cwd=self.work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                              env=harness.trund_environment(drives, env_extra))

    def archived(self):
        """Every entry of every archive in the archive directory."""
        entries = []
        for archive in sorted(self.arc.glob("*.ZIP")):
            if archive.is_symlink():
                continue
            with zipfile.ZipFile(archive) as z:
                entries += [(info, z.read(info)) for info in z.infolist()]
        return entries

    def assert_kept(self, path=None):
        self.assertEqual((path or self.log).read_bytes(), LOG, "the log is whole")
        self.assertEqual(self.archived(), [], "nothing was archived")

    def assert_rotated(self):
        self.assertFalse(self.log.exists(), "the log was removed")
        self.assertEqual([data for _, data in self.archived()], [LOG], "the whole log is in the archive")

    # The attacks: each plays one, runs trund as root, and checks its outcome.

    def log_replaced_by_a_link_to_roots_file(self):
        os.chown(self.logs, NOBODY, NOBODY)
        self.nobody_does("mv", str(self.log), str(self.logs / "MOVED.LOG"))
        self.nobody_does("ln", "-s", str(self.outside / "secret.log"), str(self.log))
        done = self.trund()
        self.assertIn(b"pkzip: C:\\LOGS\\CALLS.LOG: the directory %s is owned by user %d: run as that directory's "
                      b"owner (User= in the unit), or let nobody else write to it\n" % (bytes(self.logs), NOBODY),
                      done.stderr)
        self.assertTrue(self.log.is_symlink(), "the link is left as it was")
        self.assert_kept(self.logs / "MOVED.LOG")

    def archive_name_planted_as_a_link_to_roots_archive(self):
        self.arc.chmod(0o777)
        for name in coming_archive_names():
            self.nobody_does("ln", "-s", str(self.outside / "secret.zip"), str(self.arc / name))
        done = self.trund()
        self.assertIn(b"can be written by every user: run as that directory's owner", done.stderr)
        self.assertTrue(all(p.is_symlink() for p in self.arc.iterdir()), "no archive written")
        self.assert_kept()

    def archive_directory_locked_by_another_user(self):
        holder = self.as_nobody(HOLD_LOCK, self.arc)
        started = time.monotonic()
        done = self.trund(timeout=120)
        waited = time.monotonic() - started
        self.assertIn(b"cannot lock its directory: held by python3, process %d for 60 s; left as it was\n"
                      % holder.pid, done.stderr)
        self.assertLess(waited, 90, "the archiver gave up within its bound")
        self.assert_kept()

    def tail_copy_swapped_for_a_fifo(self):
        self.logs.chmod(0o777)
        self.as_nobody(SWAP_FOR_FIFO, self.logs)
        done = self.trund()
        self.assertIn(b"pkzip: C:\\LOGS\\CALLS.LOG: the directory %s can be written by every user" % bytes(self.logs),
                      done.stderr)
        # del on its own refuses the directory too, before any copy exists.
        command = subprocess.run([str(harness.program("command")), "/C del C:\\LOGS\\CALLS.LOG"],
                                 capture_output=True, timeout=10,
                                 env=harness.trund_environment("C=%s" % (self.root / "c")))
        self.assertEqual(command.returncode, 1)
        self.assertRegex(command.stderr, rb"^del: the directory .* can be written by every user: .*; kept\n$")
        self.assertEqual([p.name for p in self.logs.iterdir()], ["CALLS.LOG"])
        self.assert_kept()

    def record_place_planted_first(self):
        # Root's records are under /run/trund whatever its environment says:
        # a place of nobody's given as the runtime directory is not used.
        planted = self.root / "runtime"
        (planted / "trund").mkdir(parents=True)
        for directory in (planted, planted / "trund"):
            directory.chmod(0o700)
            os.chown(directory, NOBODY, NOBODY)
        done = self.trund(env_extra={"XDG_RUNTIME_DIR": str(planted)})
        self.assertEqual(done.stderr, b"")
        self.assertEqual(list((planted / "trund").iterdir()), [])
        records = os.stat("/run/trund")
        self.assertEqual((records.st_uid, records.st_mode & 0o777), (0, 0o700))
        self.assert_rotated()

    def log_readable_by_its_group_only(self):
        self.log.chmod(0o640)
        os.chown(self.log, 0, NOBODY)
        modified = int(self.log.stat().st_mtime)
        done = self.trund()
        self.assertEqual(done.stderr, b"")
        archive, = self.arc.iterdir()
        info = archive.stat()
        self.assertEqual((info.st_mode & 0o777, info.st_uid, info.st_gid), (0o640 & ~self.umask, 0, NOBODY))
        (entry, _), = self.archived()
        self.assertEqual(entry.external_attr >> 16, 0o100640)
        # The time to the second, in UTC, as zip keeps it beside the DOS time.
        self.assertIn(struct.pack("<HHBI", 0x5455, 5, 1, modified), entry.extra)
        unpacked = self.root / "unpacked"
        subprocess.run(["unzip", "-q", str(archive), "-d", str(unpacked)], check=True, timeout=10)
        self.assertEqual((unpacked / "CALLS.LOG").stat().st_mode & 0o777, 0o640)
        self.assert_rotated()

    def archiver_planted_in_the_working_directory(self):
        self.work.chmod(0o777)
        planted = self.work / "PKZIP"
        self.nobody_does(SYSTEM_PYTHON, "-c", "import os, sys; open(sys.argv[1], 'w').write("
                         "'#!/bin/sh\\ncat %s > %s\\n'); os.chmod(sys.argv[1], 0o755)"
                         % (self.outside / "secret.log", self.work / "stolen"), str(planted))
        done = self.trund()
        self.assertIn(b"command: passed over %s: a program in the working directory is not run by its name alone "
                      b"as root" % bytes(planted), done.stderr)
        self.assertFalse((self.work / "stolen").exists(), "the planted program did not run")
        self.assert_rotated()

    def test_each_attack_fails_and_keeps_the_log(self):
        for attack in (self.log_replaced_by_a_link_to_roots_file,
                       self.archive_name_planted_as_a_link_to_roots_archive,
                       self.archive_directory_locked_by_another_user,
                       self.tail_copy_swapped_for_a_fifo,
                       self.record_place_planted_first,
                       self.log_readable_by_its_group_only,
                       self.archiver_planted_in_the_working_directory):
            with self.subTest(attack.__name__):
                self.prepare()
                attack()
                self.assert_outside_untouched()
                self.doCleanups()


if __name__ == "__main__":
    harness.main()
