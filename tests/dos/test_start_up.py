"""TRUND.EXE's start-up checks on DOSBox's DOS: the version (VER SET) and
the memory (MEMHOLD holds all but a given amount before trund starts)."""

import unittest

import dos_harness
from dosbox_session import Case
from measure_memory import load_paragraphs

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

    def test_memory_enough_to_load_but_not_for_the_data_segment_and_stack(self):
        # DOS loads it (the header asks for the data up to the stack's top),
        # but start-up also wants the heap's first bytes.
        free = load_paragraphs(dos_harness.program("TRUND")) + 150
        cases = [Case("little", drives=files(), cwd="\\WORK", before=[f"Y:\\MEMHOLD {free}"])]
        result = dos_harness.run(cases, extra_programs=["MEMHOLD"])["little"]
        self.assertEqual((result.status, result.stdout), ("0", b"\r\nOut of memory\r\n"))


if __name__ == "__main__":
    dos_harness.main()
