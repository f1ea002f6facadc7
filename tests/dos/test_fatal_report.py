"""TRUND.EXE's fatal report under DOSBox: every byte through function 06h,
the return prompt and its key wait (function 0Ch with AL = 07h) on the
screen, none with standard output redirected. The failure is the text
store running out while the configuration reader builds a long name: on
DOS the store is the heap, and a heap that cannot give a block ends the
program with the fatal report of 14 (see docs/dos.md)."""

import unittest

import dos_harness
from dosbox_session import Case
from measure_memory import load_paragraphs

CONFIG = b"100\r\nC:\\" + b"N" * 5000 + b"\r\nC:\\ARC\r\n"
REPORT = b"Out of string space in line No line number in module TRUND    at address 0002:0030"
PROMPT = b"Hit any key to return to system"


def case(name, **options):
    # Enough memory to start, too little for the name.
    free = load_paragraphs(dos_harness.program("TRUND")) + 400
    before = [f"Y:\\MEMHOLD {free} > NUL"] + options.pop("before", [])
    return Case(name, drives={"C": {"TRUND.CFG": CONFIG}}, before=before, **options)


class FatalReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.results = dos_harness.run([case("redirected")], extra_programs=["MEMHOLD"])
        # The prompt first discards the keys typed so far: the key comes
        # two seconds after trund started, from a resident timer hook.
        cls.results.update(dos_harness.run(
            [case("on the screen", stdin=None, redirect_stdout=False, save_screen=True,
                  before=["Y:\\KEYLATER 36 1C0D"])],
            extra_programs=["MEMHOLD", "KEYLATER"]))

    def test_redirected_the_report_goes_into_the_file_without_a_prompt(self):
        result = self.results["redirected"]
        self.assertEqual((result.status, result.stdout), ("0", b"\r\n" + REPORT + b"\r\n"))

    def test_on_the_screen_the_report_is_followed_by_the_prompt_and_a_key_ends_it(self):
        result = self.results["on the screen"]
        self.assertEqual(result.status, "0")
        screen = result.screen
        rows = [row.rstrip() for row in screen.text()[:6]]
        # 82 bytes: DOS's console output wraps at the 80th column.
        self.assertEqual(rows, [b"", REPORT[:80], REPORT[80:], b"", PROMPT, b""])
        # After the key: a line end, and the cursor shown again.
        self.assertEqual((screen.cursor_row, screen.cursor_column), (5, 0))
        self.assertNotEqual(screen.cursor_shape, 0x2707)


if __name__ == "__main__":
    dos_harness.main()
