"""Shared support for the DOSBox tests: where the DOS build is, and the
test entry point."""

import argparse
import io
import sys
import unittest
import zipfile
from pathlib import Path

import dosbox_session

DOS_BUILD = None  # the DOS build tree, set by main()


def program(name):
    """A program of the DOS build: TRUND.EXE, or a test tool by name."""
    if name == "TRUND":
        return DOS_BUILD / "TRUND.EXE"
    return DOS_BUILD / "test-tools" / f"{name}.EXE"


TOOLS = ("SCRSAVE", "KEYSTUFF", "SETMODE")


def archived(archive, entry):
    """The bytes of the entry in the ZIP archive's bytes, read by Python's
    zipfile (which checks the CRC), or None when the archive does not open
    or holds no such entry."""
    try:
        with zipfile.ZipFile(io.BytesIO(archive)) as opened:
            return opened.read(entry)
    except (zipfile.BadZipFile, KeyError):
        return None


def run(cases, extra_programs=(), **options):
    """Runs the cases in one DOSBox start with TRUND.EXE and the tools on Y:."""
    programs = [program(name) for name in TOOLS + tuple(extra_programs)]
    if program("TRUND").exists():
        programs.append(program("TRUND"))
    return dosbox_session.run(cases, programs, **options)


def main():
    global DOS_BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos-build", required=True, type=Path)
    args, rest = parser.parse_known_args()
    DOS_BUILD = args.dos_build.resolve()
    if not dosbox_session.dosbox_available():
        print(dosbox_session.INSTALL_HINT, file=sys.stderr)
        sys.exit(1)
    unittest.main(argv=[sys.argv[0]] + rest)
