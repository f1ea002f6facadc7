"""The archive outcome of the built program with a recording interpreter:
what each command run hands to the interpreter, byte for byte, and when the
delete runs."""

import os
import stat
import unittest

import harness
from harness import Workspace, clock_at, run_trund

# A test interpreter. It notes its arguments, one per line after their
# count; asked to archive, it adds an entry for the file to the ZIP archive
# at the host path held in the file "archive" beside it (the delete follows
# only an archive that grew and holds the file), under the file's last
# component in upper case, its name's bytes as they came (code page 437 both
# ways); it ends with the status held in the file "status" beside it.
RECORDER = """#!/usr/bin/env python3
import os
import sys
import zipfile

zipfile.ZipInfo._encodeFilenameFlags = lambda info: (info.filename.encode("cp437"), info.flag_bits)
here = os.path.dirname(os.path.abspath(sys.argv[0]))
arguments = [os.fsencode(argument) for argument in sys.argv[1:]]
with open(os.path.join(here, "runs"), "ab") as runs:
    runs.write(b"%d\\n" % len(arguments) + b"".join(argument + b"\\n" for argument in arguments))
if arguments and arguments[0].startswith(b"/C pkzip -a "):
    target = arguments[0].split(b" ", 4)[4]
    entry = target.replace(b"/", b"\\\\").rsplit(b"\\\\", 1)[-1].upper()
    with open(os.path.join(here, "archive")) as named:
        archive = named.read()
    with zipfile.ZipFile(archive, "a") as written:
        written.writestr(entry.decode("cp437"), b"archived")
with open(os.path.join(here, "status")) as status:
    sys.exit(int(status.read()))
"""

class CommandRuns(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.c = self.ws.dir("c")
        self.work = self.ws.dir("c/work")
        recorder = self.ws.write("c/tools/record", RECORDER)
        recorder.chmod(recorder.stat().st_mode | stat.S_IXUSR)
        self.recorder = recorder
        self.archive = self.ws.dir("c/ARC") / "060905.ZIP"  # D:\ARC\060905.ZIP
        self.ws.write("c/tools/archive", str(self.archive))
        self.set_status(0)

    def tearDown(self):
        self.ws.close()

    def set_status(self, status):
        self.ws.write("c/tools/status", f"{status}\n")

    def runs(self):
        """The argument lists the interpreter got, one list per run."""
        path = self.ws.path("c/tools/runs")
        if not path.exists():
            return []
        lines = path.read_bytes().split(b"\n")[:-1]
        runs = []
        while lines:
            count = int(lines.pop(0))
            runs.append(lines[:count])
            del lines[:count]
        return runs

    def archive_outcome(self, target, comspec="C:\\TOOLS\\RECORD", drives=True, at="1996-06-14 09:05:30",
                        limit=b"10"):
        self.ws.write("c/work/trund.cfg", limit + b"\r\n" + target + b"\r\nD:\\ARC\r\n")
        env = dict(clock_at(at), COMSPEC=comspec)
        return run_trund(self.work, drives=f"C={self.c};D={self.c}" if drives else None, env_extra=env)

    def test_the_archiver_then_the_delete_each_with_one_argument(self):
        self.ws.write("c/LOGS/CALLS.LOG", b"x" * 11)
        status, out = self.archive_outcome(b"C:\\LOGS\\CALLS.LOG")
        self.assertEqual(status, 0)
        self.assertEqual(out, b"\r\npkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG\r\n")
        self.assertEqual(self.runs(), [[b"/C pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG"],
                                       [b"/C del C:\\LOGS\\CALLS.LOG"]])

    def test_a_host_path_in_comspec_with_the_default_drive_map(self):
        # NUL measures one byte, so a limit of 0 sends it to the archive.
        # Drive D is not mapped, so no archive can be seen to grow and the
        # delete does not follow.
        status, _ = self.archive_outcome(b"NUL", comspec=str(self.recorder), drives=False, limit=b"0")
        self.assertEqual(status, 0)
        self.assertEqual(self.runs(), [[b"/C pkzip -a D:\\ARC\\060905 NUL"]])

    def test_a_name_is_passed_byte_for_byte_and_never_to_a_shell(self):
        # A shell would split at the blanks and expand $(X) and `ID`.
        directory, name = b"A B&$(X)", b"`id`\xe9'.log"
        self.ws.dir("c/" + directory.decode())
        with open(os.path.join(os.fsencode(self.c), directory, name), "wb") as f:
            f.write(b"x" * 11)
        target = b"C:\\" + directory + b"\\" + name
        status, out = self.archive_outcome(target)
        self.assertEqual(status, 0)
        self.assertEqual(self.runs(), [[b"/C pkzip -a D:\\ARC\\060905 " + target], [b"/C del " + target]])

    def test_an_archiver_that_fails_keeps_the_file(self):
        self.ws.write("c/LOGS/CALLS.LOG", b"x" * 11)
        for failed in (1, 255):
            with self.subTest(failed):
                self.ws.path("c/tools/runs").unlink(missing_ok=True)
                self.set_status(failed)
                status, out = self.archive_outcome(b"C:\\LOGS\\CALLS.LOG")
                self.assertEqual(status, 0)
                self.assertEqual(out, b"\r\npkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG\r\n")
                self.assertEqual(self.runs(), [[b"/C pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG"]])

    def test_status_zero_without_an_archive_that_grew_keeps_the_file(self):
        target = self.ws.write("c/LOGS/CALLS.LOG", b"x" * 11)
        self.archive.write_bytes(b"PK")
        for written_to in ("/dev/null", str(self.ws.path("c/ARC/060905"))):
            with self.subTest(written_to):
                self.ws.path("c/tools/runs").unlink(missing_ok=True)
                self.ws.write("c/tools/archive", written_to)
                status, out = self.archive_outcome(b"C:\\LOGS\\CALLS.LOG")
                self.assertEqual(status, 0)
                self.assertEqual(out, b"\r\npkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG\r\n")
                self.assertEqual(self.runs(), [[b"/C pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG"]])
                self.assertEqual(target.read_bytes(), b"x" * 11)

    def test_the_stamp_follows_the_clock(self):
        self.ws.write("c/LOGS/CALLS.LOG", b"x" * 11)
        for at, stamp in [("2003-06-02 09:05:01", b"060905"), ("1999-12-31 23:59:59.7", b"122400"),
                          ("2024-01-09 17:30:00", b"011730")]:
            with self.subTest(at):
                self.ws.path("c/tools/runs").unlink(missing_ok=True)
                status, _ = self.archive_outcome(b"C:\\LOGS\\CALLS.LOG", at=at)
                self.assertEqual(status, 0)
                self.assertEqual(self.runs()[0], [b"/C pkzip -a D:\\ARC\\" + stamp + b" C:\\LOGS\\CALLS.LOG"])


if __name__ == "__main__":
    harness.main()
