"""TRUND.EXE's archive outcome on DOS up to the command line: the empty
line and the archiver's command line, with the stamp from DOS's clock
(the command run itself: test_command_run.py)."""

import unittest

import dos_harness
from dosbox_session import Case


class ArchiveOutcome(unittest.TestCase):
    def test_the_command_line_is_echoed(self):
        files = {"C": {"LOGS/CALLS.LOG": b"x" * 6000, "WORK/TRUND.CFG": b"5000\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n"},
                 "D": {"ARC/KEEP.TXT": b""}}
        result = dos_harness.run([Case("over", drives=files, cwd="\\WORK")])["over"]
        self.assertEqual(result.status, "0")
        self.assertRegex(result.stdout, rb"^\r\npkzip -a D:\\ARC\\(0[1-9]|1[0-2])([01][0-9]|2[0-3])[0-5][0-9] "
                                        rb"C:\\LOGS\\CALLS\.LOG\r\n")


if __name__ == "__main__":
    dos_harness.main()
