"""TRUND.EXE's console on DOSBox's text screen: the outcomes as they stand
in video memory (characters and attributes), the cursor and its shape
given back, the key wait ended by a key in the BIOS keyboard buffer, the
text window scrolling above a last row that stays, 40 columns and 43 or 50
rows."""

import unittest

import dos_harness
from dosbox_session import Case

PROMPT = b"Press any key to continue..."
FILL = b"".join(b"%d\r\n" % n for n in range(1, 61))


def config(limit, target):
    return limit + b"\r\n" + target + b"\r\nD:\\ARC\r\n"


def files(target=b"C:\\LOGS\\CALLS.LOG", size=1234):
    return {"C": {"LOGS/CALLS.LOG": b"x" * size, "WORK/TRUND.CFG": config(b"5000", target), "WORK/KEEP.TXT": b"",
                  "FILL.TXT": FILL},
            "D": {"ARC/KEEP.TXT": b""}}


LONG_NAME = b"C:\\" + b"N" * 67 + b".LOG"  # 74 bytes: no room after "Error, "
ENTER = "1C0D"


def screen_case(name, target=b"C:\\LOGS\\CALLS.LOG", keys=(), without_configuration=False, **options):
    drives = files(target)
    if without_configuration:
        del drives["C"]["WORK/TRUND.CFG"]
    return Case(name, drives=drives, cwd="\\WORK", stdin=None, redirect_stdout=False, save_screen=True,
                keys=list(keys), before=["type C:\\FILL.TXT"], **options)


def archive_at_the_bottom():
    """The archive outcome (with the archiver's test double, which prints
    nothing) started on the last row, which holds "60"."""
    drives = files(size=6000)
    drives["C"]["FILL.TXT"] = FILL[:-2]
    drives["C"]["WORK/PKZIP.EXE"] = dos_harness.program("PKZIP").read_bytes()
    return Case("archive at the bottom", drives=drives, cwd="\\WORK", stdin=None, redirect_stdout=False,
                save_screen=True, before=["type C:\\FILL.TXT"])


class Console(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cases = [
            screen_case("report"),
            screen_case("configuration failure", without_configuration=True, keys=[ENTER]),
            screen_case("long name", target=LONG_NAME, keys=["3B00"]),
            screen_case("report at 40 columns", screen_mode="40"),
            screen_case("long name at 40 columns", target=LONG_NAME, keys=[ENTER], screen_mode="40"),
            screen_case("report at 50 rows", screen_mode="50"),
            screen_case("report at 43 rows", screen_mode="43"),
            Case("redirected", drives=files(), cwd="\\WORK", save_screen=True, before=["type C:\\FILL.TXT"]),
            archive_at_the_bottom(),
        ]
        cls.results = dos_harness.run(cases)

    def screen(self, name):
        result = self.results[name]
        self.assertEqual(result.status, "0", name)
        self.assertIsNotNone(result.screen, name)
        return result.screen

    def assert_rows(self, screen, rows):
        """The screen's rows are `rows` then blank, all in attribute 07h."""
        blank = b" " * screen.columns
        self.assertEqual(screen.text(), [r.ljust(screen.columns) for r in rows] + [blank] * (screen.rows - len(rows)))
        for row in range(screen.rows):
            self.assertEqual(screen.attribute_row(row), b"\x07" * screen.columns, f"attributes of row {row}")

    def test_report_clears_the_screen_and_leaves_the_cursor_below(self):
        screen = self.screen("report")
        self.assert_rows(screen, [b"", b"Check  1234  against  5000"])
        self.assertEqual((screen.cursor_row, screen.cursor_column), (2, 0))
        self.assertEqual(screen.cursor_shape, 0x0607, "the cursor shape given back")

    def test_a_failure_waits_for_a_key_from_the_bios_buffer(self):
        screen = self.screen("configuration failure")
        self.assert_rows(screen, [b"", b"Error, invalid configuration file or file not found!", b"", PROMPT])
        self.assertEqual((screen.cursor_row, screen.cursor_column), (3, len(PROMPT) + 1))
        self.assertEqual(screen.cursor_shape, 0x0607)

    def test_a_long_name_wraps_to_lines_of_its_own(self):
        self.assert_rows(self.screen("long name"), [b"", b"Error,", LONG_NAME, b" not found!", b"", PROMPT])

    def test_forty_columns(self):
        screen = self.screen("report at 40 columns")
        self.assertEqual(screen.columns, 40)
        self.assert_rows(screen, [b"", b"Check  1234  against  5000"])
        screen = self.screen("long name at 40 columns")
        self.assert_rows(screen, [b"", b"Error,", LONG_NAME[:40], LONG_NAME[40:], b" not found!", b"", PROMPT])

    def test_fifty_and_forty_three_rows(self):
        for name, rows in [("report at 50 rows", 50), ("report at 43 rows", 43)]:
            with self.subTest(name):
                screen = self.screen(name)
                self.assertEqual(screen.rows, rows)
                self.assert_rows(screen, [b"", b"Check  1234  against  5000"])

    def test_started_on_the_last_row_the_window_scrolls_and_the_last_row_stays(self):
        screen = self.screen("archive at the bottom")
        rows = [row.rstrip() for row in screen.text()]
        # Before: 36 to 59 in the window, 60 on the last row. The first
        # output scrolled the window once, and so did each line end at its
        # bottom.
        self.assertEqual(rows[:21], [b"%d" % n for n in range(39, 60)])
        self.assertEqual(rows[21], b"")
        self.assertRegex(rows[22], rb"^pkzip -a D:\\ARC\\\d{6} C:\\LOGS\\CALLS\.LOG$")
        self.assertEqual(rows[23:], [b"", b"60"])
        self.assertEqual((screen.cursor_row, screen.cursor_column), (23, 0))

    def test_redirected_output_leaves_only_the_clear_on_the_screen(self):
        result = self.results["redirected"]
        self.assertEqual(result.stdout, b"\r\nCheck  1234  against  5000 \r\n")
        self.assert_rows(result.screen, [])


if __name__ == "__main__":
    dos_harness.main()
