"""The stand-in command interpreter on real files and real programs: the
"/C " tail, the built-in del, the program search and the exit status."""

import json
import os
import subprocess
import sys
import unittest

import harness

# A test child that reports what it received: its arguments, one variable
# and its working directory; it ends with the status in its first argument
# when that is a number.
REPORTER = """#!%s
import json, os, sys
print(json.dumps({"argv": sys.argv[1:], "var": os.environ.get("STAND_IN_VAR"), "cwd": os.getcwd(),
                  "me": __file__}))
sys.exit(int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 0)
""" % sys.executable


class CommandTest(unittest.TestCase):
    def setUp(self):
        self.ws = harness.Workspace()
        self.addCleanup(self.ws.close)
        self.work = self.ws.dir("c/WORK")
        self.bin = self.ws.dir("c/BIN")
        self.drives = "C=%s" % (self.ws.root / "c")

    def program(self, relative):
        p = self.ws.write(relative, REPORTER)
        p.chmod(0o755)
        return p

    def command(self, *args, path=None, extra_env=None):
        env = dict(os.environ, TRUND_DRIVES=self.drives, PATH=path if path is not None else str(self.bin))
        env.update(extra_env or {})
        return subprocess.run([str(harness.program("command"))] + list(args), cwd=self.work, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, check=False)

    def report(self, done):
        return json.loads(done.stdout)

    def archived(self, name):
        """Has the bundled archiver add the file `name` to C:\\ARC\\X.ZIP,
        as trund does before del: only what it stored may be removed."""
        self.ws.dir("c/ARC")
        done = subprocess.run([str(harness.program("pkzip")), "-a", "C:\\ARC\\X", name], cwd=self.work,
                              env=dict(os.environ, TRUND_DRIVES=self.drives), capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_program_gets_each_word_as_written_and_its_status_passes_through(self):
        self.program("c/BIN/Tool")
        tail = "/C tOOL 7 a$b `c` ;&| 'q' \"x y\" %PATH% $(echo hi) >out <in *.LOG \xe9"
        done = self.command(tail, extra_env={"STAND_IN_VAR": "kept"})
        self.assertEqual(done.returncode, 7, done.stderr)
        got = self.report(done)
        self.assertEqual(got["argv"], ["7", "a$b", "`c`", ";&|", "'q'", "\"x", "y\"", "%PATH%", "$(echo", "hi)",
                                       ">out", "<in", "*.LOG", "\xe9"])
        self.assertEqual(got["var"], "kept")
        self.assertEqual(got["cwd"], str(self.work))
        self.assertEqual(os.listdir(self.work), [], "no redirection happened")
        for status in (0, 1, 255):
            self.assertEqual(self.command("/c tool %d" % status).returncode, status)

    def test_search_order_working_directory_path_then_own_directory(self):
        here = self.program("c/WORK/TOOL")
        on_path = self.program("c/BIN/tool")
        later = self.program("c/LATER/TOOL")
        path = "%s:%s" % (self.bin, self.ws.root / "c/LATER")
        first = self.command("/C tool", path=path)
        if os.geteuid() == 0:
            # Root runs no program of the working directory by its name alone.
            self.assertEqual(self.report(first)["me"], str(on_path))
            self.assertEqual(first.stderr, b"command: passed over %s: a program in the working directory is not run "
                                           b"by its name alone as root; give its directory to run it\n" % bytes(here))
        else:
            self.assertEqual(self.report(first)["me"], str(here))
        here.unlink()
        self.assertEqual(self.report(self.command("/C tool", path=path))["me"], str(on_path))
        on_path.chmod(0o644)  # not executable: passed over
        self.assertEqual(self.report(self.command("/C tool", path=path))["me"], str(later))
        # The interpreter's own directory holds the bundled archiver.
        done = self.command("/C PKZIP", path="")
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"usage: pkzip", done.stderr)

    def test_program_named_by_a_dos_path(self):
        tool = self.program("c/BIN/TOOL")
        self.assertEqual(self.report(self.command("/C C:\\bin\\tool 3", path=""))["me"], str(tool))
        self.assertEqual(self.report(self.command("/C ..\\BIN\\TOOL", path=""))["me"], str(tool))

    def test_bad_command_or_file_name(self):
        self.ws.dir("c/WORK/SUBDIR")
        for tail in ["/C nosuchprogram x", "/C subdir", "/C C:\\NOWHERE\\TOOL", "/C C:\\BIN\\NONE"]:
            done = self.command(tail)
            self.assertEqual(done.returncode, 1, tail)
            self.assertEqual(done.stderr, b"command: Bad command or file name\n", tail)

    def test_tail_must_begin_with_the_switch(self):
        self.program("c/WORK/TOOL")
        for args in [[], ["tool"], ["/K tool"], ["/Ctool"], ["/C tool", "extra"]]:
            done = self.command(*args)
            self.assertEqual(done.returncode, 1, args)
            self.assertIn(b"usage", done.stderr)
            self.assertEqual(done.stdout, b"")
        self.assertEqual(self.command("/C ").returncode, 0, "an empty command does nothing")

    def test_del_removes_the_file_a_dos_name_names(self):
        for builtin in ["del", "DEL", "Erase"]:
            target = self.ws.write("c/LOGS/calls.log", "x\r\n")
            self.archived("C:\\LOGS\\CALLS.LOG")
            done = self.command("/C %s C:\\LOGS\\CALLS.LOG" % builtin)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertFalse(target.exists(), builtin)
        relative = self.ws.write("c/WORK/HERE.LOG", "x")
        self.archived("here.log")
        self.assertEqual(self.command("/C del here.log").returncode, 0)
        self.assertFalse(relative.exists())

    def test_del_keeps_a_file_no_archiver_of_this_run_added(self):
        target = self.ws.write("c/LOGS/CALLS.LOG", "x\r\n")
        done = self.command("/C del C:\\LOGS\\CALLS.LOG")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, b"del: File is not known to be archived (no record of an archiver of this run); "
                                      b"kept: trund removes only what its archiver stored\n")
        self.assertEqual(target.read_bytes(), b"x\r\n")
        # The record is used once.
        self.archived("C:\\LOGS\\CALLS.LOG")
        target.write_bytes(b"rewritten")
        self.assertEqual(self.command("/C del C:\\LOGS\\CALLS.LOG").returncode, 1)
        self.assertIn(b"not known to be archived", self.command("/C del C:\\LOGS\\CALLS.LOG").stderr)
        self.assertTrue(target.exists())

    def test_del_of_a_name_with_shell_metacharacters(self):
        odd = self.ws.write("c/LOGS/$(X)&`'!.LOG", "x")
        keep = self.ws.write("c/LOGS/X", "keep")
        self.archived("C:\\LOGS\\$(X)&`'!.LOG")
        done = self.command("/C del C:\\LOGS\\$(X)&`'!.LOG")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertFalse(odd.exists())
        self.assertTrue(keep.exists())

    def test_del_failures(self):
        self.ws.dir("c/LOGS/SUB")
        kept = self.ws.write("c/LOGS/KEPT.LOG", "x")
        os.mkfifo(self.ws.root / "c/LOGS/PIPE.LOG")
        cases = [("/C del C:\\LOGS\\GONE.LOG", b"File not found\n"),
                 ("/C del C:\\LOGS\\PIPE.LOG", b"Access denied\n"),
                 ("/C del C:\\NODIR\\GONE.LOG", b"Path not found\n"),
                 ("/C del C:\\LOGS\\SUB", b"Access denied\n"),
                 ("/C del C:\\LOGS\\NUL", b"Access denied\n"),
                 ("/C del C:\\LOGS\\A+B.LOG", b"Bad file name\n"),
                 ("/C del C:\\LOGS\\*.LOG", b"Wildcards are not supported\n"),
                 ("/C del", b"Required parameter missing\n"),
                 ("/C del C:\\LOGS\\KEPT.LOG C:\\LOGS\\KEPT.LOG", b"Too many parameters\n")]
        for tail, message in cases:
            done = self.command(tail)
            self.assertEqual(done.returncode, 1, tail)
            self.assertEqual(done.stderr, b"del: " + message, tail)
        self.assertTrue(kept.exists())
        self.assertTrue((self.ws.root / "c/LOGS/SUB").is_dir())
        self.assertTrue((self.ws.root / "c/LOGS/PIPE.LOG").is_fifo())

    def test_del_keeps_a_file_that_a_writer_without_append_has_open(self):
        # What the writer adds after the delete would otherwise go into a
        # file that no longer has a name, or at its old place.
        held = self.ws.write("c/LOGS/HELD.LOG", "x\r\n")
        self.archived("C:\\LOGS\\HELD.LOG")
        with open(held, "r+b") as writer:
            done = self.command("/C del C:\\LOGS\\HELD.LOG")
            writer.seek(0, os.SEEK_END)
            writer.write(b"after\r\n")
        self.assertEqual(done.returncode, 1)
        self.assertRegex(done.stderr, rb"^del: File is in use by a program that writes without appending \(python3, "
                                      rb"process [0-9]+\); kept: [^\n]*\n$")
        self.assertEqual(held.read_bytes(), b"x\r\nafter\r\n")
        self.archived("C:\\LOGS\\HELD.LOG")
        self.assertEqual(self.command("/C del C:\\LOGS\\HELD.LOG").returncode, 0)
        self.assertFalse(held.exists())


if __name__ == "__main__":
    harness.main()
