"""Finds the least free conventional memory in which TRUND.EXE gives the
report outcome, under DOSBox: MEMHOLD leaves N paragraphs free before each
run, N falling in steps of one paragraph from where the program surely
fits. Run by hand (docs/dos.md quotes its figures):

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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos-build", required=True, type=Path)
    parser.add_argument("--above", type=int, default=600, help="paragraphs above the load size to start from")
    args = parser.parse_args()
    dos_harness.DOS_BUILD = args.dos_build.resolve()
    least_load = load_paragraphs(dos_harness.program("TRUND"))
    amounts = list(range(least_load + args.above, least_load - 2, -1))
    cases = [Case(f"{n}", drives=FILES, cwd="\\WORK", before=[f"Y:\\MEMHOLD {n}"]) for n in amounts]
    results = dos_harness.run(cases, extra_programs=["MEMHOLD"])
    working = [n for n in amounts if results[f"{n}"].stdout == REPORT]
    print(f"load size from the MZ header: {least_load} paragraphs ({least_load * 16} bytes)")
    if not working:
        print("no amount tried gave the report")
        return 1
    least = min(working)
    print(f"least free memory with the report: {least} paragraphs ({least * 16} bytes)")
    for n in (least - 1, least_load - 1):
        if f"{n}" in results:
            print(f"with {n} paragraphs: status {results[f'{n}'].status}, output {results[f'{n}'].stdout!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
