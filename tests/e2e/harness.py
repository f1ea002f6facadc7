"""Shared support for the end-to-end tests: run the built programs on real
files in temporary directories."""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

BUILD = None  # the build tree, set by main()


def program(name="trund"):
    """Path of a built program: bin/trund or libexec/trund/<stand-in>."""
    if name == "trund":
        return BUILD / "bin" / "trund"
    return BUILD / "libexec" / "trund" / name


def statically_linked(path):
    """True when the ELF program at path has no program interpreter, so
    that nothing set in LD_PRELOAD (libfaketime) reaches it."""
    with open(path, "rb") as elf:
        header = elf.read(64)
        program_headers, entry_size, entries = (int.from_bytes(header[0x20:0x28], "little"),
                                                int.from_bytes(header[0x36:0x38], "little"),
                                                int.from_bytes(header[0x38:0x3A], "little"))
        elf.seek(program_headers)
        table = elf.read(entry_size * entries)
    interpreter = 3  # PT_INTERP
    return all(int.from_bytes(table[i:i + 4], "little") != interpreter for i in range(0, len(table), entry_size))


class Workspace:
    """A temporary directory tree; drives are mapped onto directories in it."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="trund-e2e-")
        self.root = Path(self._dir.name)

    def close(self):
        self._dir.cleanup()

    def path(self, relative):
        p = self.root / relative
        p.parent.mkdir(parents=True, exist_ok=True)
        return p

    def write(self, relative, data):
        p = self.path(relative)
        p.write_bytes(data if isinstance(data, bytes) else data.encode("latin-1"))
        return p

    def dir(self, relative):
        p = self.root / relative
        p.mkdir(parents=True, exist_ok=True)
        return p


def run_trund(cwd, drives=None, stdin=b"", env_extra=None, timeout=30, args=None):
    """Runs trund with standard output to a file and standard input from
    the given bytes (a file). Answers (exit status, stdout bytes)."""
    env = {k: v for k, v in os.environ.items() if k not in ("TRUND_DRIVES", "COMSPEC", "NO87")}
    if drives is not None:
        env["TRUND_DRIVES"] = drives
    env.update(env_extra or {})
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as inp:
        inp.write(stdin)
        inp.seek(0)
        done = subprocess.run([str(program())] + (args or []), cwd=cwd, env=env, stdin=inp,
                              stdout=out, stderr=subprocess.PIPE, timeout=timeout,
                              start_new_session=True)
        out.seek(0)
        return done.returncode, out.read()


def main():
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args, rest = parser.parse_known_args()
    BUILD = Path(args.build).resolve()
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
