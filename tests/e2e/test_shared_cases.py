"""The check-outcome cases shared with the DOS build (tests/cases), run
against the Linux build: C: and D: are directories of a drive map."""

import sys
import unittest
from pathlib import Path

import harness
from harness import Workspace, run_trund

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "cases"))
from check_outcome_cases import CASES  # noqa: E402


def lay_out(ws, files):
    for relative, content in files.items():
        path = ws.path(relative.replace("C/", "c/", 1).replace("D/", "d/", 1))
        if isinstance(content, int):
            with open(path, "wb") as f:
                f.truncate(content)
        else:
            path.write_bytes(content)


class SharedCheckCases(unittest.TestCase):
    def test_every_shared_case(self):
        for case in CASES:
            with self.subTest(case.name):
                ws = Workspace()
                try:
                    ws.dir("d")
                    ws.dir("c/WORK")
                    lay_out(ws, case.files)
                    drives = f"C={ws.root / 'c'};D={ws.root / 'd'}"
                    self.assertEqual(run_trund(ws.root / "c" / "WORK", drives=drives, stdin=case.stdin,
                                               env_extra=case.environment), (0, case.expected))
                finally:
                    ws.close()


if __name__ == "__main__":
    harness.main()
