"""The troubleshooting table of the README and the manual page, row by
row: each cause gives the screen or the message the table names, and
where the table gives a fix, the fix works."""

import os
import shutil
import subprocess

import harness
from archive_run import ArchiveRun, echo, target_failure


CONFIG_FAILURE = b"\r\nError, invalid configuration file or file not found!\r\n\r\nPress any key to continue... "
WATCHED = b"a call\r\n" * 100


class Troubleshooting(ArchiveRun):
    def setUp(self):
        super().setUp()
        self.log = self.watched(content=WATCHED)

    def trund(self, drives=None, cwd=None, env_extra=None, preexec_fn=None, executable=None):
        """trund with its standard error, as a log that keeps both has them."""
        env = harness.trund_environment(self.drives if drives is None else drives,
                                        dict(harness.clock_at("1996-06-14 09:05:30"), **(env_extra or {})))
        done = subprocess.run([str(executable or harness.program())], cwd=cwd or self.work, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30, check=False,
                              preexec_fn=preexec_fn)
        self.assertEqual(done.returncode, 0, "the status is 0 in every outcome")
        return done.stdout, done.stderr

    def fix_with_sed(self, expression):
        subprocess.run(["sed", "-i", expression, str(self.work / "trund.cfg")], check=True)

    def test_a_long_host_name_gets_a_name_that_stays_put(self):
        os.rename(self.log, self.c / "LOGS/application.log")
        self.config(b"C:\\LOGS\\APPLICATION.LOG", limit=b"5000")
        self.assertEqual(self.trund(), (target_failure(b"C:\\LOGS\\APPLICATION.LOG"), b""))
        names = {"TRUND_NAMES": "C:\\LOGS\\APP.LOG=application.log"}
        self.config(b"C:\\LOGS\\APP.LOG", limit=b"5000")
        self.assertEqual(self.trund(env_extra=names)[0], b"\r\nCheck  800  against  5000 \r\n")
        # The alias the file has now moves to a long name that comes before it.
        (self.c / "LOGS/application-audit.log").write_bytes(b"x")
        self.config(b"C:\\LOGS\\APPLIC~1.LOG", limit=b"5000")
        self.assertEqual(self.trund()[0], b"\r\nCheck  1  against  5000 \r\n")
        self.config(b"C:\\LOGS\\APP.LOG", limit=b"5000")
        self.assertEqual(self.trund(env_extra=names)[0], b"\r\nCheck  800  against  5000 \r\n")

    def test_without_the_drive_map_c_is_the_host_root(self):
        self.config(b"C:\\LOGS\\CALLS.LOG", limit=b"5000")
        self.assertEqual(self.trund(drives=""), (target_failure(b"C:\\LOGS\\CALLS.LOG"), b""))

    def test_the_configuration_failure_causes_and_fixes(self):
        with self.subTest("no trund.cfg in the working directory"):
            self.assertEqual(self.trund()[0], CONFIG_FAILURE)
        with self.subTest("LF line ends, converted with the sed of the table"):
            self.ws.write("c/work/trund.cfg", b"5000\nC:\\LOGS\\CALLS.LOG\nD:\\ARC\n")
            self.assertEqual(self.trund()[0], CONFIG_FAILURE)
            self.fix_with_sed("s/\\r*$/\\r/")
            self.assertEqual(self.trund()[0], b"\r\nCheck  800  against  5000 \r\n")
        for drives in (f"C:{self.c}", f"C={os.path.relpath(self.c, self.work)}"):
            with self.subTest("a malformed drive map entry", drives=drives):
                self.assertEqual(self.trund(drives=drives)[0], CONFIG_FAILURE)
        with self.subTest("a working directory outside every mapped directory"):
            self.assertEqual(self.trund(drives=f"C={self.c / 'LOGS'};D={self.d}")[0], CONFIG_FAILURE)

    def test_a_unit_a_word_or_a_negative_number_on_line_1_archives_at_every_run(self):
        for line_1 in (b"10M", b"1k", b"10MB", b"", b"abc", b"-1", b"&H8000", b"&HFFFF", b"0x1388"):
            with self.subTest(line_1):
                self.watched(content=b"x" * 11)
                self.config(b"C:\\LOGS\\CALLS.LOG", limit=line_1)
                out, _ = self.trund()
                self.assertTrue(out.startswith(echo(b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG")), out)
                self.assertFalse(os.path.exists(self.log), "an 11-byte file is archived and deleted")
        self.watched(content=b"x")
        self.config(b"C:\\LOGS\\CALLS.LOG", limit=b"10 MB")
        self.assertEqual(self.trund()[0], target_failure(b"MB"))

    def test_the_fixes_for_line_1_are_read_as_written(self):
        self.watched(content=b"x" * 11)
        for line_1, shown in ((b"65535", b"65535"), (b"&HFFFF&", b"65535"), (b"&H10000", b"65536"),
                              (b"&H1388", b"5000"), (b"\xef\xbb\xbf5000", b"5000")):
            with self.subTest(line_1):
                self.config(b"C:\\LOGS\\CALLS.LOG", limit=line_1)
                self.assertEqual(self.trund(), (b"\r\nCheck  11  against  " + shown + b" \r\n", b""))

    def test_past_2_to_the_24_a_file_a_byte_larger_is_not_larger(self):
        with open(self.log, "wb") as f:
            f.truncate(16777217)
        self.config(b"C:\\LOGS\\CALLS.LOG", limit=b"16777216")
        self.assertEqual(self.trund()[0], b"\r\nCheck  1.677722E+07  against  1.677722E+07 \r\n")
        self.assertTrue(os.path.exists(self.log))

    def test_a_blank_at_the_end_of_line_3(self):
        self.config(b"C:\\LOGS\\CALLS.LOG", archive_dir=b"D:\\ARC ")
        for _ in range(2):
            out, err = self.trund()
            self.assertTrue(out.startswith(echo(b"pkzip -a D:\\ARC \\060905 C:\\LOGS\\CALLS.LOG")), out)
            self.assertEqual(err, b"pkzip: C:\\060905: File not found\n")
            self.assert_kept(self.log, WATCHED)
        self.assertTrue((self.d / "ARC.ZIP").exists())
        self.fix_with_sed("s/[ \\t]*\\r$/\\r/")
        self.trund()
        self.assertFalse(os.path.exists(self.log))
        self.assertTrue((self.arc / "060905.ZIP").exists())

    def test_a_missing_archive_directory_keeps_the_file(self):
        self.config(b"C:\\LOGS\\CALLS.LOG", archive_dir=b"D:\\NOSUCH")
        out, err = self.trund()
        self.assertTrue(out.startswith(echo(b"pkzip -a D:\\NOSUCH\\060905 C:\\LOGS\\CALLS.LOG")), out)
        self.assertNotIn(b"Error,", out, "no failure screen")
        self.assertEqual(err, b"pkzip: D:\\NOSUCH\\060905.ZIP: cannot write: Path not found\n")
        self.assert_kept(self.log, WATCHED)

    def test_an_unwritable_archive_directory_keeps_the_file(self):
        self.config(b"C:\\LOGS\\CALLS.LOG")
        self.arc.chmod(0o555)
        self.addCleanup(self.arc.chmod, 0o755)
        # Root may write anywhere: then trund runs as nobody, who may read
        # the workspace but not write to the archive directory.
        self.ws.root.chmod(0o755)
        as_nobody, trund = None, None
        if os.geteuid() == 0:
            as_nobody = lambda: (os.setgid(65534), os.setuid(65534))
            trund = harness.programs_for_another_user(self, self.ws.root, as_nobody)
        err = self.trund(preexec_fn=as_nobody, executable=trund)[1]
        self.assertEqual(err, b"pkzip: D:\\ARC\\060905.ZIP: cannot write: Access denied\n")
        self.assert_kept(self.log, WATCHED)

    def read_only(self, directory):
        """Runs trund with directory mounted read-only (in a mount namespace
        of its own); skips when the host allows no such namespace."""
        script = 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"'
        probe = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", str(directory), "true"],
                               capture_output=True, timeout=10, check=False)
        if probe.returncode != 0:
            self.skipTest("no read-only mount in a namespace of its own here: %s" % probe.stderr.decode().strip())
        env = harness.trund_environment(self.drives, harness.clock_at("1996-06-14 09:05:30"))
        done = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", str(directory), str(harness.program())],
                              cwd=self.work, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout, done.stderr

    def test_a_read_only_file_system_is_named_as_such(self):
        self.config(b"C:\\LOGS\\CALLS.LOG")
        with self.subTest("the archive directory"):
            out, err = self.read_only(self.arc)
            self.assertEqual(err, b"pkzip: D:\\ARC\\060905.ZIP: cannot write: Read-only file system\n")
            self.assert_kept(self.log, WATCHED)
        with self.subTest("the watched file's directory"):
            out, err = self.read_only(self.c / "LOGS")
            self.assertIn(b"Adding: CALLS.LOG", out)
            self.assertRegex(err, rb"^del: [^\n]*Read-only file system[^\n]*\n$")
            self.assert_kept(self.log, WATCHED)

    def test_a_directory_as_the_watched_file_is_not_found(self):
        self.config(b"C:\\LOGS", limit=b"0")
        self.assertEqual(self.trund(), (target_failure(b"C:\\LOGS"), b""))
        self.assert_kept(self.log, WATCHED)

    def test_a_trund_away_from_its_interpreter(self):
        self.config(b"C:\\LOGS\\CALLS.LOG")
        alone = self.ws.dir("alone")
        shutil.copy2(harness.program(), alone / "trund")
        out, _ = self.trund(executable=alone / "trund")
        self.assertEqual(out, echo(b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG") +
                         target_failure(b"C:\\LOGS\\CALLS.LOG"))
        self.assert_kept(self.log, WATCHED)
        # The fix: a link in its place, which leads back to where trund
        # finds ../libexec/trund/command.
        (alone / "trund").unlink()
        (alone / "trund").symlink_to(harness.program())
        out, err = self.trund(executable=alone / "trund")
        self.assertIn(b"Adding: CALLS.LOG", out)
        self.assertEqual(err, b"")
        self.assertFalse(os.path.exists(self.log))

    def test_a_file_another_program_has_open_is_archived_and_kept(self):
        self.config(b"C:\\LOGS\\CALLS.LOG")
        with open(self.log, "r+b"):
            out, err = self.trund()
        self.assertIn(b"Adding: CALLS.LOG", out)
        self.assertRegex(err, rb"^del: File is in use by a program that writes without appending \(python3, process "
                              rb"[0-9]+\); kept: [^\n]*\n$")
        self.assert_kept(self.log, WATCHED)

    def test_an_interpreter_that_cannot_be_started_is_the_target_failure(self):
        self.config(b"C:\\LOGS\\CALLS.LOG")
        out, _ = self.trund(env_extra={"COMSPEC": "C:\\NOSUCH\\COMMAND"})
        self.assertEqual(out, echo(b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG") +
                         target_failure(b"C:\\LOGS\\CALLS.LOG"))
        self.assert_kept(self.log, WATCHED)


if __name__ == "__main__":
    harness.main()
