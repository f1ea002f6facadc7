"""The check outcomes of the built program with standard output redirected
to a file: the report, the configuration failure and the target failure,
on real files below a drive map. The tables of configuration failures,
names and line-one variants are shared with the DOS build
(tests/cases/check_outcome_cases.py, run here by test_shared_cases.py)."""

import random
import re
import sys
from pathlib import Path
import unittest

import harness
from harness import Workspace, run_trund, snapshot

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "cases"))
from check_outcome_cases import CONFIG_FAILURE, report, target_failure  # noqa: E402


class CheckOutcomes(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.c = self.ws.dir("c")
        self.d = self.ws.dir("d")
        self.work = self.ws.dir("c/work")
        self.drives = f"C={self.c};D={self.d}"

    def tearDown(self):
        self.ws.close()

    def config(self, *lines, raw=None):
        data = raw if raw is not None else b"".join(l + b"\r\n" for l in lines)
        self.ws.write("c/work/trund.cfg", data)

    def run_here(self, stdin=b"", env_extra=None):
        return run_trund(self.work, drives=self.drives, stdin=stdin, env_extra=env_extra)

    def run_here_with(self, args, env_extra):
        return run_trund(self.work, drives=self.drives, env_extra=env_extra, args=args)

    def test_report_outcome_bytes(self):
        self.ws.write("c/LOGS/CALLS.LOG", b"x" * 1234)
        self.config(b"5000", b"C:\\LOGS\\CALLS.LOG", b"D:\\ARC")
        self.assertEqual(self.run_here(), (0, report(b"1234", b"5000")))

    def test_size_equal_to_the_limit_reports(self):
        self.ws.write("c/LOGS/CALLS.LOG", b"x" * 5000)
        self.config(b"5000", b"C:\\LOGS\\CALLS.LOG", b"D:\\ARC")
        self.assertEqual(self.run_here(), (0, report(b"5000", b"5000")))

    def test_empty_file_against_zero(self):
        self.ws.write("c/LOGS/EMPTY.LOG", b"")
        self.config(b"0", b"C:\\LOGS\\EMPTY.LOG", b"D:\\ARC")
        self.assertEqual(self.run_here(), (0, report(b"0", b"0")))

    def test_configuration_missing(self):
        self.assertEqual(self.run_here(), (0, CONFIG_FAILURE))

    def test_key_wait_ends_with_a_key_from_redirected_input(self):
        self.assertEqual(self.run_here(stdin=b"q"), (0, CONFIG_FAILURE))

    def test_no87_text_comes_before_every_outcome(self):
        self.ws.write("c/LOGS/CALLS.LOG", b"x" * 1234)
        for value, first in [("hello", b"hello\r\n"), ("  x y ", b"x y \r\n"), ("   ", b"")]:
            with self.subTest(value):
                self.ws.path("c/work/trund.cfg").unlink(missing_ok=True)
                self.assertEqual(self.run_here(env_extra={"NO87": value}), (0, first + CONFIG_FAILURE))
                self.config(b"5000", b"C:\\LOGS\\CALLS.LOG", b"D:\\ARC")
                self.assertEqual(self.run_here(env_extra={"NO87": value}), (0, first + report(b"1234", b"5000")))

    def test_target_failures_show_the_name_as_written(self):
        self.ws.dir("c/LOGS/ADIR")
        for name in [b"C:\\LOGS\\NOPE.LOG", b"C:\\NODIR\\X.LOG", b"C:\\LOGS\\ADIR", b"",
                     b" C:\\LOGS\\a.b.c ", b"Q:\\X.LOG"]:
            with self.subTest(name):
                self.config(b"5000", name, b"D:\\ARC")
                self.assertEqual(self.run_here(), (0, target_failure(name)))

    def test_device_names_measure_one_byte(self):
        self.ws.dir("c/LOGS")
        self.drives += ";E=/"
        for name in [b"NUL", b"C:\\LOGS\\nul.txt", b"E:\\dev\\null"]:
            with self.subTest(name):
                self.config(b"10", name, b"D:\\ARC")
                self.assertEqual(self.run_here(), (0, report(b"1", b"10")))

    def test_sizes_around_two_to_the_24th(self):
        big = self.ws.path("c/BIG.LOG")
        with open(big, "wb") as f:
            f.truncate(16_777_217)
        self.config(b"16777216", b"C:\\BIG.LOG", b"D:\\ARC")
        self.assertEqual(self.run_here(), (0, report(b"1.677722E+07", b"1.677722E+07")))

    def test_over_the_limit_with_no_interpreter_fails_after_the_echo(self):
        self.ws.write("c/F.LOG", b"x" * 10)
        self.config(raw=b"1,C:\\F.LOG\r\nD:\\ARC")
        status, out = self.run_here(env_extra={"COMSPEC": "C:\\NO\\COMMAND"})
        self.assertEqual(status, 0)
        self.assertRegex(out, rb"^\r\npkzip -a D:\\ARC\\[0-9]{6} C:\\F.LOG\r\n")
        self.assertTrue(out.endswith(target_failure(b"C:\\F.LOG")), out)
        self.assertEqual(self.ws.path("c/F.LOG").read_bytes(), b"x" * 10)

    def test_help_and_version_alone_answer_without_a_run(self):
        # Over the limit, with no interpreter: a run would echo the archive command.
        self.ws.write("c/F.LOG", b"x" * 10)
        self.config(b"1", b"C:\\F.LOG", b"D:\\ARC")
        no_interpreter = {"COMSPEC": "C:\\NO\\COMMAND"}
        project = (Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
        version = re.search(r"project\(trund VERSION ([0-9.]+)", project).group(1)
        for args, expected in ((["--help"], rb"^Usage: trund\n(.*\n)*.*TRUND_DRIVES(.*\n)*.*man trund"),
                               (["--version"], rb"^trund " + re.escape(version).encode() + rb"\n$")):
            with self.subTest(args):
                before = snapshot(self.ws.root)
                status, out = self.run_here_with(args, no_interpreter)
                self.assertEqual(status, 0)
                self.assertRegex(out, expected)
                self.assertEqual(snapshot(self.ws.root), before)
        # Any other arguments are ignored: the run is the same as without.
        for args in (["--help", "x"], ["-h"], ["--HELP"], ["--version=1"], ["help"]):
            with self.subTest(args):
                status, out = self.run_here_with(args, no_interpreter)
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(b"\r\npkzip -a D:\\ARC\\"), out[:100])

    def test_malformed_configurations_never_crash_or_write(self):
        rng = random.Random(1234)
        self.ws.write("c/F.LOG", b"x" * 10)
        alphabet = b"0123456789 ,.\r\n\x1a\x00&HhOoEeDd+-!#%C:\\F.LOG\xff\x80\t"
        for round_ in range(40):
            length = rng.choice([0, 1, 5, 40, 300, 5000, 70000])
            if round_ % 3 == 0:
                data = bytes(rng.randrange(256) for _ in range(length))
            else:
                data = bytes(rng.choice(alphabet) for _ in range(length))
            self.config(raw=data)
            before = snapshot(self.ws.root)
            # No interpreter: an archive outcome can write nothing either.
            status, out = self.run_here(env_extra={"COMSPEC": "C:\\NO\\COMMAND"})
            with self.subTest(round_):
                self.assertEqual(status, 0)
                self.assertEqual(snapshot(self.ws.root), before)
                self.assertTrue(out == CONFIG_FAILURE or out.startswith(b"\r\nError, ")
                                or out.startswith(b"\r\nCheck ") or out.startswith(b"\r\npkzip -a "),
                                out[:200])


if __name__ == "__main__":
    harness.main()
