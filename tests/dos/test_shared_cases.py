"""The check-outcome cases shared with the Linux build (tests/cases), run
against TRUND.EXE under DOSBox, all in one start: C: and D: are mounted
host directories; the same expected bytes."""

import sys
import unittest
from pathlib import Path

import dos_harness
from dosbox_session import Case

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "cases"))
from check_outcome_cases import CASES  # noqa: E402


def dos_case(case):
    drives = {"C": {}, "D": {}}
    for relative, content in case.files.items():
        letter, path = relative.split("/", 1)
        drives[letter][path] = content
    drives["C"].setdefault("WORK/KEEP.TXT", b"")
    return Case(case.name, drives=drives, cwd="\\WORK", stdin=case.stdin, environment=case.environment)


class SharedCheckCases(unittest.TestCase):
    def test_every_shared_case(self):
        results = dos_harness.run([dos_case(case) for case in CASES])
        for case in CASES:
            with self.subTest(case.name):
                result = results[case.name]
                self.assertEqual((result.status, result.stdout), ("0", case.expected))


if __name__ == "__main__":
    dos_harness.main()
