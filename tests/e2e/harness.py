"""Shared support for the end-to-end tests: run the built programs on real
files in temporary directories."""

import argparse
import atexit
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import unittest.mock
from pathlib import Path

BUILD = None  # the build tree, set by main()

FAKETIME_LIBRARIES = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")


def program(name="trund"):
    """Path of a built program: bin/trund or libexec/trund/<stand-in>."""
    if name == "trund":
        return BUILD / "bin" / "trund"
    return BUILD / "libexec" / "trund" / name


def programs_for_another_user(test, directory, user):
    """trund and its stand-ins copied to directory/programs, in the layout
    of a build (bin/, libexec/trund/), where a user other than the build's
    owner can reach them: a private build tree (a 0700 clone or home) is
    closed to that user. Answers the copied trund; skips the test, with
    the reason, when even the copy cannot be run as that user."""
    copied = Path(directory) / "programs"
    for name in ("trund", "command", "pkzip"):
        source = program(name)
        target = copied / source.relative_to(BUILD)
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)
    for path in [copied] + [p for p in copied.rglob("*")]:
        path.chmod(0o755)
    trund = copied / "bin" / "trund"
    try:
        subprocess.run([str(trund), "--version"], preexec_fn=user, capture_output=True, timeout=10, check=True,
                       cwd="/")
    except (subprocess.CalledProcessError, PermissionError) as failure:
        test.skipTest("trund cannot be run as another user from %s: %s" % (directory, failure))
    return trund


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


def trund_environment(drives=None, env_extra=None):
    """The test's environment without the variables trund reads, then the
    drive map and the extra entries given."""
    env = {k: v for k, v in os.environ.items() if k not in ("TRUND_DRIVES", "COMSPEC", "NO87")}
    if drives is not None:
        env["TRUND_DRIVES"] = drives
    env.update(env_extra or {})
    return env


def put_first_on_path(test, directory):
    """Puts directory first on PATH for the programs the test runs, so that
    a program put there is found before the bundled one (the working
    directory is not searched by name when running as root)."""
    patcher = unittest.mock.patch.dict(os.environ, {"PATH": "%s:%s" % (directory, os.environ.get("PATH", ""))})
    patcher.start()
    test.addCleanup(patcher.stop)


def run_trund(cwd, drives=None, stdin=b"", env_extra=None, timeout=30, args=None, stdout=None, executable=None):
    """Runs trund (the built one, or `executable`) with standard output to
    a file (or to `stdout` when given) and standard input from the given
    bytes (a file). Answers (exit status, stdout bytes; empty when `stdout`
    was given)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as inp:
        inp.write(stdin)
        inp.seek(0)
        done = subprocess.run([str(executable or program())] + (args or []), cwd=cwd, env=trund_environment(drives, env_extra),
                              stdin=inp, stdout=out if stdout is None else stdout, stderr=subprocess.PIPE,
                              timeout=timeout, start_new_session=True)
        out.seek(0)
        return done.returncode, out.read()


def skip_unless_the_clock_can_be_set():
    """Skips the running test when libfaketime cannot reach trund."""
    if statically_linked(program()):
        raise unittest.SkipTest("libfaketime cannot set the clock of a statically linked trund")


def clock_at(moment):
    """Environment that starts the clock of trund and its children at
    `moment` ("1996-06-14 09:05:30") and lets it run on (libfaketime; a
    sanitizer build must be told not to insist on being loaded first).
    Files keep their true times: each process would see them shifted by
    its own offset."""
    assert FAKETIME_LIBRARIES, "faketime is not installed"
    skip_unless_the_clock_can_be_set()
    return {"FAKETIME": "@" + moment, "LD_PRELOAD": FAKETIME_LIBRARIES[0], "NO_FAKE_STAT": "1",
            "ASAN_OPTIONS": "verify_asan_link_order=0"}


def remove_clock_files_of_ended_processes(since):
    """libfaketime keeps a semaphore and a shared memory in /dev/shm for
    each process tree it fakes the clock of, named by the process that
    began it, and leaves both behind when that process does not end
    through its exit handlers (the files then pile up, and a later process
    of the same number cannot start its clock). Removes those made since
    `since` whose process no longer runs."""
    for path in glob.glob("/dev/shm/faketime_shm_*") + glob.glob("/dev/shm/sem.faketime_sem_*"):
        number = path.rsplit("_", 1)[1]
        try:
            if not number.isdigit() or os.stat(path).st_mtime < since or process_runs(int(number)):
                continue
            os.unlink(path)
        except FileNotFoundError:
            pass


def process_runs(number):
    try:
        os.kill(number, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def unzip(*args):
    return subprocess.run(["unzip"] + [os.fspath(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=False)


def entry_bytes(archive, name):
    """The bytes of one entry, as unzip gives them."""
    done = unzip("-p", archive, name)
    assert done.returncode == 0, done.stderr
    return done.stdout


def archive_is_sound(archive):
    return unzip("-tq", archive).returncode == 0


def snapshot(root):
    """Every file below root with its size and modification time."""
    state = {}
    for dirpath, _, files in os.walk(root):
        for f in files:
            p = os.path.join(dirpath, f)
            st = os.lstat(p)
            state[p] = (st.st_size, st.st_mtime_ns)
    return state


def main():
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args, rest = parser.parse_known_args()
    BUILD = Path(args.build).resolve()
    # A second early: file times come from a clock that may lag a little.
    atexit.register(remove_clock_files_of_ended_processes, time.time() - 1)
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
