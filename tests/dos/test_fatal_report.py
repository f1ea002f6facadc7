"""TRUND.EXE's fatal report under DOSBox: every byte through function 06h;
with standard output redirected no return prompt follows, on the screen
the return prompt and its key wait (function 0Ch with AL = 07h) do. The
failure is the last resort of the heap: one paragraph below the least
memory for the report, the heap cannot give a block that is not a text,
and the program ends with the fatal report of 14 (see docs/dos.md)."""

import unittest

import dos_harness
from dosbox_session import Case
from measure_memory import FILES, least_report_paragraphs, load_paragraphs

REPORT = b"Out of string space in line No line number in module TRUND    at address 0001:0050"
PROMPT = b"Hit any key to return to system"


# The report step has cleared the screen and begun its first line when the
# heap runs out.
class FatalReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        load = load_paragraphs(dos_harness.program("TRUND"))
        free = least_report_paragraphs(load, load + 1024) - 1
        hold = f"Y:\\MEMHOLD {free} > NUL"
        # MEMHOLD stays resident and leaves the same memory free for the
        # next case; KEYLATER, resident too, runs before it. The prompt
        # first discards the keys typed so far: the key comes two seconds
        # after trund started, from KEYLATER's timer hook.
        cases = [Case("on the screen", drives=FILES, cwd="\\WORK", stdin=None, redirect_stdout=False,
                      save_screen=True, before=["Y:\\KEYLATER 36 1C0D", hold]),
                 Case("redirected", drives=FILES, cwd="\\WORK", before=[hold])]
        cls.results = dos_harness.run(cases, extra_programs=["MEMHOLD", "KEYLATER"])

    def test_redirected_the_report_goes_into_the_file_without_a_prompt(self):
        result = self.results["redirected"]
        self.assertEqual((result.status, result.stdout), ("0", b"\r\n\r\n" + REPORT + b"\r\n"))

    def test_on_the_screen_the_report_is_followed_by_the_prompt_and_a_later_key_ends_it(self):
        result = self.results["on the screen"]
        self.assertEqual(result.status, "0")
        screen = result.screen
        rows = [row.rstrip() for row in screen.text()]
        # The report step's clear left the BIOS cursor on the last row,
        # where DOS's console output writes and scrolls the whole screen;
        # 82 bytes wrap at the 80th column.
        self.assertEqual(rows[:-5], [b""] * (screen.rows - 5))
        self.assertEqual(rows[-5:], [REPORT[:80], REPORT[80:], b"", PROMPT, b""])
        # The cursor is shown again, at the console's own output position,
        # which counted the report's line ends from the report's first line.
        self.assertEqual((screen.cursor_row, screen.cursor_column), (5, 0))
        self.assertNotEqual(screen.cursor_shape, 0x2707)


if __name__ == "__main__":
    dos_harness.main()
