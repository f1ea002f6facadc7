"""TRUND.EXE's stack check under DOSBox, through STKGAUGE: TRUND.EXE run on
a stack of the size its command tail names, noting the deepest bytes it
used. Every stack from the least the build links up to past the handlers'
frame gives "Out of stack space" (9007h) at the first statement, the same
at a handler's entry, or the outcome itself, and never uses more stack than
it has: the frame that the check asks for covers the deepest the code goes
after it. The reports redirected (every byte through function 06h, no
return prompt) and on the screen (the return prompt, then the key wait)."""

import re
import unittest
from pathlib import Path

import dos_harness
from dosbox_session import Case

SOURCES = Path(__file__).resolve().parents[2] / "src"
# The frame the check asks for and the least stack the linker script allows.
FRAME_BYTES = int(re.search(r"frame_bytes = (\d+);", (SOURCES / "services/runtime.h").read_text()).group(1))
LEAST_STACK = int(re.search(r"__least_stack_bytes = 0x([0-9A-Fa-f]+);", (SOURCES / "dos/dos.ld").read_text()).group(1), 16)
STEP = 64

CONFIG = b"100\r\nC:\\LOGS\\CALLS.LOG\r\nC:\\ARC\r\n"
MISSING = b"100\r\nC:\\MISSING.LOG\r\nC:\\ARC\r\n"
PROMPT = b"Hit any key to return to system"
ECHO = re.compile(rb"\r\npkzip -a C:\\ARC\\(\d{6}) C:\\LOGS\\CALLS\.LOG\r\n")


def report(address):
    return b"Out of stack space in line No line number in module TRUND    at address " + address


def exactly(output):
    return re.compile(re.escape(output))


AT_START = report(b"0000:0010")
# (name, files, the handler's report, the outcome's output): the
# configuration handler, the target handler, and the archive outcome, the
# deepest of all, with the archiver's test double.
RUNS = [
    ("no TRUND.CFG", {}, report(b"0001:0050"),
     exactly(b"\r\nError, invalid configuration file or file not found!\r\n\r\nPress any key to continue... ")),
    ("a missing file", {"TRUND.CFG": MISSING}, report(b"0001:0060"),
     exactly(b"\r\nError, C:\\MISSING.LOG not found!\r\n\r\nPress any key to continue... ")),
    ("the archive", {"TRUND.CFG": CONFIG, "LOGS/CALLS.LOG": b"x" * 500, "ARC/KEEP": b""}, None, ECHO),
]


def gauge(name, stack, files, **options):
    drive = dict(files)
    if "LOGS/CALLS.LOG" in drive:
        drive["PKZIP.EXE"] = dos_harness.program("PKZIP").read_bytes()
    return Case(name, program=f"STKGAUGE {stack}", drives={"C": drive}, **options)


def deepest(result):
    return int(result.drives["C"]["STKMARK.TXT"])


def kind(result, handler_report, outcome):
    """0: the report at the first statement, 1: at the handler's entry,
    2: the outcome; None for anything else."""
    if result.stdout == b"\r\n" + AT_START + b"\r\n":
        return 0
    if handler_report and result.stdout == b"\r\n" + handler_report + b"\r\n":
        return 1
    if outcome.fullmatch(result.stdout or b""):
        return 2
    return None


class StackCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sizes = range(LEAST_STACK, FRAME_BYTES + 1024, STEP)
        cases = [gauge(f"{name} {stack}", stack, files) for stack in cls.sizes for name, files, _, _ in RUNS]
        cls.swept = dos_harness.run(cases, extra_programs=["STKGAUGE", "PKZIP"])
        # On the screen: the least stack, and the least that reached the
        # target handler. The prompt first discards the keys typed so far:
        # the key comes two seconds after trund started, from a resident
        # timer hook.
        cls.handler_stack = next((stack for stack in cls.sizes
                                  if cls.swept[f"a missing file {stack}"].stdout == b"\r\n" + RUNS[1][2] + b"\r\n"), None)
        screens = [gauge("first statement", LEAST_STACK, {"TRUND.CFG": CONFIG}, stdin=None, redirect_stdout=False,
                         save_screen=True, before=["Y:\\KEYLATER 36 1C0D"])]
        if cls.handler_stack:
            screens.append(gauge("handler", cls.handler_stack, {"TRUND.CFG": MISSING}, stdin=None,
                                 redirect_stdout=False, save_screen=True, before=["Y:\\KEYLATER 36 1C0D"]))
        cls.screens = dos_harness.run(screens, extra_programs=["STKGAUGE", "KEYLATER"])

    def test_every_stack_gives_the_report_or_the_outcome_and_holds_what_the_program_uses(self):
        for stack in self.sizes:
            for name, _, handler_report, outcome in RUNS:
                with self.subTest(f"{name}, a stack of {stack} bytes"):
                    result = self.swept[f"{name} {stack}"]
                    self.assertEqual(result.status, "0")
                    self.assertIsNotNone(kind(result, handler_report, outcome), result.stdout)
                    self.assertLess(deepest(result), stack)

    def test_the_report_at_the_first_statement_then_at_the_handlers_entry_as_the_stack_grows(self):
        for name, _, handler_report, outcome in RUNS:
            with self.subTest(name):
                kinds = [kind(self.swept[f"{name} {stack}"], handler_report, outcome) for stack in self.sizes]
                expected = [0, 1, 2] if handler_report else [0, 2]
                self.assertEqual(sorted(set(kinds)), expected)
                self.assertEqual(kinds, sorted(kinds), "each report gives way to the next as the stack grows")

    def test_the_archive_outcome_deletes_the_file_whenever_the_check_passes(self):
        for stack in self.sizes:
            result = self.swept[f"the archive {stack}"]
            echo = ECHO.fullmatch(result.stdout or b"")
            if echo:
                with self.subTest(stack):
                    self.assertEqual(result.drives["C"].get("ARC/" + echo.group(1).decode() + ".ZIP"), b"x" * 500)
                    self.assertNotIn("LOGS/CALLS.LOG", result.drives["C"])

    def test_on_the_screen_the_report_is_followed_by_the_prompt_and_a_later_key_ends_it(self):
        self.assertIsNotNone(self.handler_stack, "no stack reached the target handler's check")
        for name, text in (("first statement", AT_START), ("handler", RUNS[1][2])):
            with self.subTest(name):
                result = self.screens[name]
                self.assertEqual(result.status, "0")
                screen = result.screen
                rows = [row.rstrip() for row in screen.text()[:6]]
                # 82 bytes: DOS's console output wraps at the 80th column.
                self.assertEqual(rows, [b"", text[:80], text[80:], b"", PROMPT, b""])
                # After the key: a line end, and the cursor shown again.
                self.assertEqual((screen.cursor_row, screen.cursor_column), (5, 0))
                self.assertNotEqual(screen.cursor_shape, 0x2707)


if __name__ == "__main__":
    dos_harness.main()
