"""Finds the least free conventional memory in which TRUND.EXE gives the
report outcome, under DOSBox: MEMHOLD leaves N paragraphs free before
trund runs, one DOSBox start for each N (MEMHOLD stays resident), N found
by bisection. Run by hand (docs/dos.md quotes its figures):

    python3 tests/dos/measure_memory.py --dos-build build-dos
"""

import argparse
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dos_harness  # noqa: E402
from dosbox_session import Case  # noqa: E402

REPORT = b"\r\nCheck  1234  against  5000 \r\n"
FILES = {"C": {"LOGS/CALLS.LOG": b"x" * 1234, "WORK/TRUND.CFG": b"5000\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n"}}


def load_paragraphs(exe):
    """What DOS needs free to load the program: the PSP, the image and the
    header's least extra memory."""
    header = exe.read_bytes()[:32]
    last_page, pages, _, header_paragraphs, min_alloc = struct.unpack("<HHHHH", header[2:12])
    image = pages * 512 - (512 - last_page if last_page else 0) - header_paragraphs * 16
    return 16 + (image + 15) // 16 + min_alloc


def run_with(free):
    case = Case(f"{free}", drives=FILES, cwd="\\WORK", before=[f"Y:\\MEMHOLD {free}"])
    return dos_harness.run([case], extra_programs=["MEMHOLD"])[f"{free}"]


def least_report_paragraphs(low, high):
    """The least N in (low, high] that gives the report, by bisection (the
    report at `high`, none at `low`); None when `high` gives none."""
    if run_with(high).stdout != REPORT:
        return None
    while high - low > 1:
        middle = (low + high) // 2
        if run_with(middle).stdout == REPORT:
            high = middle
        else:
            low = middle
    return high


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos-build", required=True, type=Path)
    args = parser.parse_args()
    dos_harness.DOS_BUILD = args.dos_build.resolve()
    least_load = load_paragraphs(dos_harness.program("TRUND"))
    print(f"load size from the MZ header: {least_load} paragraphs ({least_load * 16} bytes)")
    high = least_report_paragraphs(least_load - 1, 0xA000 // 2)
    if high is None:
        print(f"no report with {0xA000 // 2} paragraphs free")
        return 1
    low = high - 1
    print(f"least free memory with the report: {high} paragraphs ({high * 16} bytes)")
    below = run_with(low)
    print(f"with {low} paragraphs: status {below.status}, output {below.stdout!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
