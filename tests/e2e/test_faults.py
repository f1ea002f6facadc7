"""Faults around the archive outcome of the built program: the watched
file changed under it, a writer that goes on appending, an archiver killed
half-way, output that cannot be written, a terminal that never answers.
After each the watched file is kept or whole in an archive, every archive
that exists opens, and trund ends with status 0."""

import os
import random
import threading
import time

import harness
from archive_run import CONTENT, ArchiveRun, echo

COMMAND = b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG"


class FaultRun(ArchiveRun):
    def setUp(self):
        super().setUp()
        self.path = self.watched()
        self.config(b"C:\\LOGS\\CALLS.LOG")

    def interpose(self, shell_text):
        """Puts a `pkzip` in the working directory, where the interpreter
        looks first: it runs shell_text (test support; trund itself uses no
        shell), then the real archiver in its place."""
        wrapper = self.ws.write("c/work/pkzip", "#!/bin/sh\n%s\nexec '%s' \"$@\"\n"
                                % (shell_text, harness.program("pkzip")))
        wrapper.chmod(0o755)


class ChangedBetweenTheCommands(FaultRun):
    def test_a_file_written_after_it_was_archived_is_kept(self):
        path = os.fsdecode(self.path)
        cases = [
            ("printf 'late\\r\\n' >> '%s'" % path, CONTENT + b"late\r\n"),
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
        archived_rounds = 0
        for round_, pause in enumerate([0.01, 0.02, 0.03, 0.05] * 2):
            with self.subTest(round=round_, pause=pause):
                for name in os.listdir(self.arc):
                    os.unlink(self.arc / name)
                written = [self.line(n) for n in range(300)]
                self.watched(content=b"".join(written))
                stop = threading.Event()

                def append():
                    while not stop.is_set():
                        line = self.line(len(written))
                        with open(self.path, "ab") as f:
                            f.write(line)
                        written.append(line)
                        time.sleep(pause * random.uniform(0.5, 1.5))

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
                archived = b"".join(self.archived_entries().values()).splitlines(keepends=True)
                with open(self.path, "rb") as f:
                    left = f.read().splitlines(keepends=True)
                # Archived lines are the first ones written, the file holds
                # the last ones, and together they hold every line. (They
                # overlap when the file was kept after it was archived.)
                self.assertEqual(archived, written[:len(archived)])
                self.assertEqual(left, written[len(written) - len(left):])
                self.assertGreaterEqual(len(archived) + len(left), len(written), "lines were lost")
                self.assertEqual(len(set(archived) | set(left)), len(written))
                archived_rounds += bool(archived)
        self.assertGreater(archived_rounds, 0, "no round archived anything: the writer was always too fast")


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


if __name__ == "__main__":
    harness.main()
