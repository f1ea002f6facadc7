"""Shows what TRUND.EXE does with a smaller stack under DOSBox: for each
test copy STKnnnn.EXE (a stack of nnnn bytes, built with
-DTRUND_DOS_TEST_STACKS="960;1088;1152" in the DOS build), one DOSBox start
with two runs: no TRUND.CFG (the configuration handler is entered) and a
TRUND.CFG naming a missing file (the target handler is entered). Run by
hand (docs/dos.md quotes what it showed):

    python3 tests/dos/probe_stack.py --dos-build build-dos
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dos_harness  # noqa: E402
from dosbox_session import Case  # noqa: E402

MISSING_TARGET = {"C": {"TRUND.CFG": b"5000\r\nC:\\MISSING.LOG\r\nD:\\\r\n"}}


def probe(name):
    cases = [Case("no configuration", program=name), Case("missing file", program=name, drives=MISSING_TARGET)]
    return dos_harness.run(cases, extra_programs=[name])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos-build", required=True, type=Path)
    dos_harness.DOS_BUILD = parser.parse_args().dos_build.resolve()
    copies = sorted((dos_harness.DOS_BUILD / "test-tools").glob("STK*.EXE"), key=lambda p: int(p.stem[3:]))
    for copy in copies:
        for case, result in probe(copy.stem).items():
            shown = "no end (DOSBox stopped)" if result.status is None else repr(result.stdout)
            print(f"{copy.stem[3:]:>5} bytes, {case}: {shown}")


if __name__ == "__main__":
    main()
