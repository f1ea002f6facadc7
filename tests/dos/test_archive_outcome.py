"""TRUND.EXE's archive outcome on DOS, as far as this build goes: the empty
line and the archiver's command line with the stamp from DOS's clock;
running the command is not built yet, so the target failure follows and
the watched file stays."""

import re
import unittest

import dos_harness
from dosbox_session import Case


class ArchiveOutcome(unittest.TestCase):
    def test_the_command_line_is_echoed_and_the_file_kept(self):
        files = {"C": {"LOGS/CALLS.LOG": b"x" * 6000, "WORK/TRUND.CFG": b"5000\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n"},
                 "D": {"ARC/KEEP.TXT": b""}}
        result = dos_harness.run([Case("over", drives=files, cwd="\\WORK")])["over"]
        self.assertEqual(result.status, "0")
        self.assertRegex(result.stdout, rb"^\r\npkzip -a D:\\ARC\\(0[1-9]|1[0-2])([01][0-9]|2[0-3])[0-5][0-9] "
                                        rb"C:\\LOGS\\CALLS\.LOG\r\n\r\nError, C:\\LOGS\\CALLS\.LOG not found!\r\n"
                                        rb"\r\nPress any key to continue\.\.\. $")
        self.assertEqual(result.drives["C"]["LOGS/CALLS.LOG"], b"x" * 6000)


if __name__ == "__main__":
    dos_harness.main()
