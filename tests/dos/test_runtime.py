"""The DOS build's own runtime under DOSBox, through a program that uses
what TRUND.EXE relies on; and the screen-saving tool that the other DOS
tests read the screen with."""

import unittest

import dos_harness
from dosbox_session import Case

RUNTIME_LINES = [b"static constructor: ok", b"zero-filled data: ok", b"sorted strings: ok",
                 b"freed blocks come back: ok", b"overlapping copy: ok", b"64-bit division: ok",
                 b"out of memory"]


class Runtime(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.results = dos_harness.run(
            [Case("redirected", program="RTCHECK"),
             Case("on screen", program="RTCHECK", redirect_stdout=False, save_screen=True)],
            extra_programs=["RTCHECK"])

    def test_every_part_works_and_the_heap_runs_out_cleanly(self):
        result = self.results["redirected"]
        self.assertEqual(result.stdout, b"".join(line + b"\r\n" for line in RUNTIME_LINES))
        # The out-of-memory answer of the test tools ends with status 2.
        self.assertEqual(result.status, "1")

    def test_the_saved_screen_holds_the_output_where_dos_put_it(self):
        screen = self.results["on screen"].screen
        self.assertIsNotNone(screen)
        self.assertEqual((screen.mode, screen.columns, screen.rows), (3, 80, 25))
        for row, line in enumerate(RUNTIME_LINES):
            self.assertEqual(screen.text_row(row), line.ljust(80))
            self.assertEqual(screen.attribute_row(row), b"\x07" * 80)
        self.assertEqual((screen.cursor_row, screen.cursor_column), (len(RUNTIME_LINES), 0))


if __name__ == "__main__":
    dos_harness.main()
