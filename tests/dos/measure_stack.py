"""Measures TRUND.EXE's stack under DOSBox with STKGAUGE (TRUND.EXE run on
a stack of the size its command tail names, writing the deepest bytes it
used into STKMARK.TXT). Run by hand (docs/dos.md quotes what it showed):

    python3 tests/dos/measure_stack.py --dos-build build-dos
        the deepest use of every outcome, on the linked stack
    python3 tests/dos/measure_stack.py --dos-build build-dos --sizes 1500 1540
        what each of those stacks gives: no TRUND.CFG (the configuration
        handler is entered), one that names a missing file (the target
        handler), and the report outcome; a DOSBox start each
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "cases"))
import dos_harness  # noqa: E402
from check_outcome_cases import CASES as CHECK_CASES  # noqa: E402
from dosbox_session import Case  # noqa: E402

GAUGE = "STKGAUGE"
CONFIG = b"5000\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n"
ENTER = "1C0D"


def files(config=CONFIG, size=1234, archiver=False):
    c = {"LOGS/CALLS.LOG": b"x" * size, "WORK/TRUND.CFG": config}
    if archiver:
        c["WORK/PKZIP.EXE"] = dos_harness.program("PKZIP").read_bytes()
    return {"C": c, "D": {"ARC/KEEP.TXT": b""}}


def gauge(name, stack=None, drives=None, **options):
    program = GAUGE if stack is None else f"{GAUGE} {stack}"
    return Case(name, program=program, drives=drives or files(), cwd="\\WORK", **options)


def on_screen(name, keys=(ENTER,), **options):
    return gauge(name, stdin=None, redirect_stdout=False, save_screen=True, keys=list(keys), **options)


def outcomes():
    """Every outcome, redirected and on the screen."""
    cases = []
    for case in CHECK_CASES:
        drives = {"C": {}, "D": {}}
        for relative, content in case.files.items():
            letter, path = relative.split("/", 1)
            drives[letter][path] = content
        cases.append(gauge(case.name, drives=drives, stdin=case.stdin, environment=case.environment))
    long_item = b"5000\r\nC:\\" + b"N" * 20000 + b"\r\nD:\\ARC\r\n"
    long_directory = b"5000\r\nC:\\LOGS\\CALLS.LOG\r\nC:\\" + b"A" * 12000 + b"\r\n"
    cases += [
        gauge("text store out, configuration", drives=files(long_item)),
        gauge("text store out, archive directory", drives=files(long_directory, size=6000)),
        gauge("NO87 with a text", environment={"NO87": "software"}),
        gauge("archive", drives=files(size=6000, archiver=True)),
        gauge("archive, the archiver fails", drives=files(size=6000, archiver=True), environment={"PKZIPDBL": "LEVEL=3"}),
        gauge("archive, no archiver", drives=files(size=6000)),
        gauge("archive, the archiver frees trund's block", drives=files(size=6000, archiver=True),
              environment={"PKZIPDBL": "FREE"}),
        gauge("archive, the archiver cuts trund's block", drives=files(size=6000, archiver=True),
              environment={"PKZIPDBL": "CUT=4 TAIL"}),
        # The heap short after the command: the fatal report of 14 from
        # inside an allocation, on top of it.
        gauge("archive, the archiver cuts deep into trund's block", drives=files(size=6000, archiver=True),
              environment={"PKZIPDBL": "CUT=1100"}),
        on_screen("report on the screen", keys=()),
        on_screen("configuration failure on the screen", drives={"C": {"WORK/KEEP.TXT": b""}}),
        on_screen("target failure on the screen", drives=files(b"5000\r\nC:\\MISSING.LOG\r\nD:\\ARC\r\n")),
        on_screen("archive on the screen, the archiver prints", keys=(), drives=files(size=6000, archiver=True),
                  environment={"PKZIPDBL": "PRINT"}),
        on_screen("report at 40 columns", keys=(), screen_mode="40"),
        on_screen("report at 50 rows", keys=(), screen_mode="50"),
        # Last: the end of a case clears COMSPEC; the archiver's timer hook
        # and CRITERR stay resident.
        gauge("archive, no interpreter", drives=files(size=6000, archiver=True), environment={"COMSPEC": "C:\\NONE.COM"}),
        gauge("archive, a resident archiver", drives=files(size=6000, archiver=True), environment={"PKZIPDBL": "RESIDENT"}),
        gauge("critical error opening the file", drives=files(b"5000\r\nA:\\CALLS.LOG\r\nD:\\ARC\r\n"),
              before=["Y:\\CRITERR A"]),
    ]
    return cases


def deepest(result):
    mark = result.drives["C"].get("WORK/STKMARK.TXT")
    return int(mark) if mark else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos-build", required=True, type=Path)
    parser.add_argument("--sizes", type=int, nargs="*", default=[])
    args = parser.parse_args()
    dos_harness.DOS_BUILD = args.dos_build.resolve()
    extra = [GAUGE, "PKZIP", "CRITERR"]
    if not args.sizes:
        cases = outcomes()
        results = dos_harness.run(cases, extra_programs=extra)
        for case in cases:
            result = results[case.name]
            print(f"{deepest(result) or '-':>5}  {case.name} (status {result.status})")
        print(f"deepest of all: {max(deepest(r) or 0 for r in results.values())} bytes")
        return
    for stack in args.sizes:
        cases = [gauge("no TRUND.CFG", stack, drives={"C": {"WORK/KEEP.TXT": b""}}),
                 gauge("a missing file", stack, drives=files(b"5000\r\nC:\\MISSING.LOG\r\nD:\\ARC\r\n")),
                 gauge("the report", stack)]
        for name, result in dos_harness.run(cases, extra_programs=extra).items():
            shown = "no end (DOSBox stopped)" if result.status is None else repr(result.stdout)
            print(f"{stack:>5} bytes, {name}: deepest {deepest(result)}, {shown}")


if __name__ == "__main__":
    main()
