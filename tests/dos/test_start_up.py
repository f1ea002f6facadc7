"""TRUND.EXE's start-up checks on DOSBox's DOS: the version (VER SET) and
the memory (MEMHOLD holds all but a given amount before trund starts)."""

import unittest

import dos_harness
from dosbox_session import Case

REPORT = b"\r\nCheck  1234  against  5000 \r\n"


def files():
    return {"C": {"LOGS/CALLS.LOG": b"x" * 1234, "WORK/TRUND.CFG": b"5000\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n"}}


class StartUp(unittest.TestCase):
    def test_dos_versions(self):
        cases = [Case(f"DOS {version}", drives=files(), cwd="\\WORK", dos_version=version)
                 for version in ("1 0", "2 0", "2 10", "3 30")]
        results = dos_harness.run(cases)
        expected = {"1 0": b"", "2 0": b"\r\nRequires DOS 2.10 or later\r\n", "2 10": REPORT, "3 30": REPORT}
        for version, out in expected.items():
            with self.subTest(version):
                result = results[f"DOS {version}"]
                self.assertEqual((result.status, result.stdout), ("0", out))


if __name__ == "__main__":
    dos_harness.main()
