"""Faults around the archive outcome of the built program: the watched
file changed under it, a writer that goes on appending, an archiver killed
half-way, output that cannot be written, a terminal that never answers.
After each the watched file is kept or whole in an archive, every archive
that exists opens, and trund ends with status 0."""

import fcntl
import os
import random
import re
import select
import struct
import subprocess
import termios
import threading
import time
import unittest
import zipfile

import harness
from archive_run import AT, CONTENT, ArchiveRun, echo
from harness import archive_is_sound, clock_at, entry_bytes, trund_environment

COMMAND = b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG"


class FaultRun(ArchiveRun):
    def setUp(self):
        super().setUp()
        self.path = self.watched()
        self.config(b"C:\\LOGS\\CALLS.LOG")

    def interpose(self, shell_text):
        """Puts a `pkzip` first on PATH, where the interpreter finds it
        before the bundled one: it runs shell_text (test support; trund
        itself uses no shell), then the real archiver in its place."""
        wrapper = self.ws.write("c/interposed/pkzip", "#!/bin/sh\n%s\nexec '%s' \"$@\"\n"
                                % (shell_text, harness.program("pkzip")))
        wrapper.chmod(0o755)
        harness.put_first_on_path(self, wrapper.parent)


class ChangedBeforeTheArchiver(FaultRun):
    def test_the_archiver_takes_the_file_as_it_then_is(self):
        replacement = b"written in its place\r\n" * 30
        path = os.fsdecode(self.path)
        cases = [
            # (what happens to the file after trund measured it, what the archive then holds)
            ("rm -f '%s'" % path, None),
            ("truncate -s 1000 '%s'" % path, CONTENT[:1000]),
            ("printf 'more\\r\\n' >> '%s'" % path, CONTENT + b"more\r\n"),
            ("printf '%s' > '%s.new' && mv '%s.new' '%s'" % (replacement.decode().replace("\r\n", "\\r\\n"),
                                                          path, path, path), replacement),
        ]
        for action, archived in cases:
            with self.subTest(action):
                self.watched()
                self.interpose(action)
                status, out = self.run_here()
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(echo(COMMAND)), out)
                self.assertFalse(os.path.exists(self.path))
                if archived is None:
                    self.assertEqual(os.listdir(self.arc), [], "no archive for a file that is not there")
                else:
                    self.assertEqual(list(self.archived_entries().values()), [archived])
                    self.assertTrue(archive_is_sound(self.arc / "060905.ZIP"))
                    os.unlink(self.arc / "060905.ZIP")


class ChangedBetweenTheCommands(FaultRun):
    def test_a_file_written_after_it_was_archived_is_kept(self):
        path = os.fsdecode(self.path)
        cases = [
            # Appended: what was archived goes, the line appended stays.
            ("printf 'late\\r\\n' >> '%s'" % path, b"late\r\n"),
            ("printf 'LATE' | dd of='%s' bs=1 seek=6 conv=notrunc status=none" % path,
             CONTENT[:6] + b"LATE" + CONTENT[10:]),
        ]
        for action, left in cases:
            with self.subTest(action):
                self.watched()
                # The real archiver first, then the change, before the delete.
                self.interpose("'%s' \"$@\" || exit\n%s\nexit 0" % (harness.program("pkzip"), action))
                status, out = self.run_here()
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(echo(COMMAND)), out)
                self.assertEqual(list(self.archived_entries().values()), [CONTENT])
                self.assert_kept(self.path, left)
                os.unlink(self.arc / "060905.ZIP")


class ContinuousWriter(FaultRun):
    """A program that appends a numbered line now and then, opening and
    closing the file each time, while trund archives and deletes it. Lines
    written between the archiver's read and the delete are in no archive:
    they must still be in the file."""

    def line(self, number):
        return b"LINE %08d\r\n" % number

    def test_no_line_is_lost(self):
        # Here, not in a round: a skip there would skip only that round.
        harness.skip_unless_the_clock_can_be_set()
        archived_rounds = 0
        for round_, pause in enumerate([0.01, 0.02, 0.03, 0.05] * 2):
            with self.subTest(round=round_, pause=pause):
                for name in os.listdir(self.arc):
                    os.unlink(self.arc / name)
                written = [self.line(n) for n in range(300)]
                self.watched(content=b"".join(written))
                stop = threading.Event()
                pace = random.Random(round_)

                def append():
                    while not stop.is_set():
                        line = self.line(len(written))
                        with open(self.path, "ab") as f:
                            f.write(line)
                        written.append(line)
                        time.sleep(pause * pace.uniform(0.5, 1.5))

                writer = threading.Thread(target=append)
                writer.start()
                try:
                    status, _ = self.run_here()
                    time.sleep(0.05)
                finally:
                    stop.set()
                    writer.join()
                self.assertEqual(status, 0)
                self.assert_every_archive_sound()
                archived = b"".join(self.archived_entries().values())
                # The writer makes the file anew after the delete.
                left = b""
                if os.path.exists(self.path):
                    with open(self.path, "rb") as f:
                        left = f.read()
                # The archive holds the first bytes written, the file the
                # last ones, and together they hold every line. (They
                # overlap when the file was kept after it was archived; an
                # archiver that found a writer holding the file stops at a
                # block, maybe within a line.)
                everything = b"".join(written)
                self.assertEqual(archived, everything[:len(archived)])
                self.assertEqual(left, everything[len(everything) - len(left):])
                self.assertGreaterEqual(len(archived) + len(left), len(everything), "lines were lost")
                archived_rounds += bool(archived)
        self.assertGreater(archived_rounds, 0, "no round archived anything: the writer was always too fast")


class ArchiverKilled(FaultRun):
    def test_killed_while_writing_the_archive(self):
        content = random.Random(7).randbytes(48 * 1024 * 1024)
        self.watched(content=content)
        with zipfile.ZipFile(self.arc / "060905.ZIP", "w") as z:
            z.writestr("EARLIER.LOG", b"an earlier run\r\n")
        before = (self.arc / "060905.ZIP").read_bytes()
        marker = self.ws.path("killed")
        # The archiver writes its new archive beside the old one: once that
        # file is there, the archiver is killed.
        self.interpose(
            "me=$$\n"
            "( n=0; while [ $n -lt 10000 ]; do\n"
            "    for f in '%s'/060905.ZIP.*; do\n"
            "      [ -e \"$f\" ] && { touch '%s'; kill -KILL $me; exit; }\n"
            "    done; n=$((n+1)); sleep 0.001\n"
            "  done ) &" % (self.arc, marker))
        status, out = self.run_here()
        self.assertEqual(status, 0)
        self.assertTrue(marker.exists(), "the archiver was not killed while it wrote")
        self.assertEqual((self.arc / "060905.ZIP").read_bytes(), before, "the archive as it was")
        self.assertTrue(archive_is_sound(self.arc / "060905.ZIP"))
        self.assert_kept(self.path, content)


class OutputThatCannotBeWritten(FaultRun):
    def test_standard_output_to_a_closed_pipe(self):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            status, _ = self.run_here(stdout=writer)
        finally:
            os.close(writer)
        self.assertEqual(status, 0)
        self.assert_kept_or_archived(self.path)

    def test_standard_output_to_a_full_device(self):
        with open("/dev/full", "wb") as full:
            status, _ = self.run_here(stdout=full)
        self.assertEqual(status, 0)
        self.assert_kept_or_archived(self.path)


class SilentTerminal(FaultRun):
    """trund on a terminal (a pseudo-terminal of the test's own) that never
    answers the cursor position report."""

    def run_on_terminal(self, key_after_prompt=None, limit=20):
        controller, terminal = os.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        mode_before = termios.tcgetattr(terminal)
        env = trund_environment(self.drives, dict(clock_at(AT), TERM="xterm"))
        pid = os.fork()
        if pid == 0:
            try:
                os.close(controller)
                os.login_tty(terminal)
                os.chdir(self.work)
                os.execve(harness.program(), [str(harness.program())], env)
            finally:
                os._exit(127)
        shown = b""
        key_sent = False
        deadline = time.monotonic() + limit
        try:
            while True:
                shown += self.read_waiting(controller, 0.05)
                if key_after_prompt and not key_sent and b"Press any key to continue... " in shown:
                    os.write(controller, key_after_prompt)
                    key_sent = True
                ended, wait_status = os.waitpid(pid, os.WNOHANG)
                if ended:
                    shown += self.read_waiting(controller, 0.2)
                    break
                if time.monotonic() > deadline:
                    os.kill(pid, 9)
                    os.waitpid(pid, 0)
                    self.fail("trund hung on a terminal that does not answer: %r" % shown[-300:])
            mode_after = termios.tcgetattr(terminal)
        finally:
            os.close(controller)
            os.close(terminal)
        self.assertEqual(mode_after, mode_before, "the terminal's mode as found")
        self.assertGreater(shown.rfind(b"\x1b[?25h"), shown.rfind(b"\x1b[?25l"), "the cursor shown at the end")
        return os.waitstatus_to_exitcode(wait_status), shown

    @staticmethod
    def read_waiting(controller, timeout):
        """Everything the terminal got until it was quiet for `timeout`."""
        got = b""
        while select.select([controller], [], [], timeout)[0]:
            chunk = os.read(controller, 65536)
            if not chunk:
                break
            got += chunk
        return got

    @staticmethod
    def text_of(shown):
        """What the screen got, without the control sequences."""
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[78]|\x18", b"", shown)

    def test_report_outcome(self):
        self.config(b"C:\\LOGS\\CALLS.LOG", limit=b"1E9")
        status, shown = self.run_on_terminal()
        self.assertEqual(status, 0)
        self.assertIn(b"Check  %d  against  1E+09 " % len(CONTENT), self.text_of(shown))
        self.assert_kept(self.path)

    def test_archive_outcome(self):
        status, shown = self.run_on_terminal()
        self.assertEqual(status, 0)
        self.assertIn(COMMAND, self.text_of(shown))
        self.assert_archived_and_deleted(self.path, self.arc / "060905.ZIP", b"CALLS.LOG")

    def test_target_failure_ends_with_a_key(self):
        self.config(b"C:\\LOGS\\MISSING.LOG")
        status, shown = self.run_on_terminal(key_after_prompt=b"x")
        self.assertEqual(status, 0)
        self.assertIn(b"Error, C:\\LOGS\\MISSING.LOG not found!", self.text_of(shown))
        self.assert_kept(self.path)


if __name__ == "__main__":
    harness.main()
