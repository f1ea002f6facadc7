"""trund on a real terminal (tmux): the screens of the outcomes, the key
wait, the terminal's size and state, and the terminal given back as found."""

import fcntl
import os
import signal
import sys
import time
import unittest
from pathlib import Path

import harness
from harness import Workspace
from cp437_glyphs import glyph
from tmux_session import TmuxSession

PROMPT = "Press any key to continue... "


class TerminalRun(unittest.TestCase):
    width, height = 80, 25

    def setUp(self):
        self.ws = Workspace()
        self.c = self.ws.dir("c")
        self.d = self.ws.dir("d")
        self.work = self.ws.dir("c/work")
        self.tmux = TmuxSession(self.width, self.height)

    def tearDown(self):
        self.tmux.close()
        self.ws.close()

    def new_session(self):
        self.tmux.close()
        self.tmux = TmuxSession(self.width, self.height)

    def config(self, limit, target, archive=b"D:\\ARC"):
        self.ws.write("c/work/trund.cfg", limit + b"\r\n" + target + b"\r\n" + archive + b"\r\n")

    def watched(self, size):
        self.ws.write("c/LOGS/CALLS.LOG", b"x" * size)
        self.ws.dir("d/ARC")

    def start(self, before="", stdout_file=None, cursor_answered=True):
        """Starts trund in the pane; without cursor_answered, its cursor
        position requests are kept from the terminal."""
        argv = [harness.program()]
        if not cursor_answered:
            argv = [sys.executable, Path(__file__).with_name("no_cursor_answer.py"), *argv]
        self.tmux.start(argv, cwd=self.work, before=before, stdout_file=stdout_file,
                        env={"TRUND_DRIVES": f"C={self.c};D={self.d}"})

    def finish(self):
        status = self.tmux.exit_status()
        self.assertEqual(self.tmux.stty_after(), self.tmux.stty_before(), "the terminal's mode as found")
        self.assertTrue(self.tmux.cursor()[2], "the cursor shown at the end")
        return status

    def wait_for_prompt(self):
        """The key wait has begun: the prompt shows and the cursor, hidden,
        stands right behind it."""
        rows = self.tmux.wait_for(PROMPT.rstrip())
        row = next(i for i, text in enumerate(rows) if text.startswith(PROMPT.rstrip()))
        self.tmux.wait_until(lambda: self.tmux.cursor() == (row, len(PROMPT), False), what="the cursor after the prompt")
        return rows


class Outcomes(TerminalRun):
    def test_report_outcome(self):
        self.watched(1234)
        self.config(b"5000", b"C:\\LOGS\\CALLS.LOG")
        self.start(before="seq 1 40")
        self.assertEqual(self.finish(), 0)
        rows = self.tmux.screen()
        self.assertEqual(rows[:3], ["", "Check  1234  against  5000", ""])
        self.assertEqual(rows[3:], [""] * 22, "the screen was cleared")
        self.assertEqual(self.tmux.cursor(), (2, 0, True))

    def test_configuration_failure_waits_for_a_key(self):
        self.start()
        rows = self.wait_for_prompt()
        self.assertEqual(rows[:4], ["", "Error, invalid configuration file or file not found!", "", PROMPT.rstrip()])
        self.assertTrue(self.tmux.running())
        self.tmux.keys("x")
        self.assertEqual(self.finish(), 0)
        self.assertEqual(self.tmux.cursor(), (3, len(PROMPT), True))

    def test_target_failure_waits_for_a_key(self):
        self.config(b"5000", b"C:\\LOGS\\MISSING.LOG")
        self.start()
        rows = self.wait_for_prompt()
        self.assertEqual(rows[:4], ["", "Error, C:\\LOGS\\MISSING.LOG not found!", "", PROMPT.rstrip()])
        self.tmux.keys("F1")
        self.assertEqual(self.finish(), 0)

    def test_long_target_name_wraps(self):
        name = b"C:\\" + b"N" * 67 + b".LOG"  # 74 bytes: no room after "Error, "
        self.config(b"5000", name)
        self.start()
        rows = self.wait_for_prompt()
        self.assertEqual(rows[:6], ["", "Error,", name.decode(), " not found!", "", PROMPT.rstrip()])
        self.tmux.keys("Enter")
        self.assertEqual(self.finish(), 0)

    def test_archive_outcome_started_at_the_bottom_of_a_full_screen(self):
        self.watched(6000)
        self.config(b"5000", b"C:\\LOGS\\CALLS.LOG")
        self.start(before="seq 1 40")
        self.assertEqual(self.finish(), 0)
        rows = self.tmux.screen()
        # The text window scrolled once at the first output, and again for
        # each line end at its bottom; the last row never moved.
        self.assertEqual(rows[:20], [str(n) for n in range(21, 41)])
        self.assertEqual(rows[20], "")
        self.assertRegex(rows[21], r"^pkzip -a D:\\ARC\\\d{6} C:\\LOGS\\CALLS\.LOG$")
        self.assertTrue(rows[22].startswith("Adding: CALLS.LOG"), rows[22])
        self.assertEqual(rows[23:], ["", ""])
        self.assertEqual(self.tmux.cursor(), (23, 0, True))
        self.assertFalse((self.c / "LOGS" / "CALLS.LOG").exists())

    def test_standard_output_redirected_to_a_file(self):
        self.watched(1234)
        self.config(b"5000", b"C:\\LOGS\\CALLS.LOG")
        out = self.ws.path("out.txt")
        self.start(before="seq 1 40", stdout_file=out)
        self.assertEqual(self.finish(), 0)
        self.assertEqual(out.read_bytes(), b"\r\nCheck  1234  against  5000 \r\n")
        self.assertEqual(self.tmux.screen(), [""] * 25, "the display shows only the clear")

    def test_bytes_of_a_target_name_shown_as_glyphs(self):
        # Every byte that the display shows as a glyph and a line can hold:
        # not the control bytes that act, not CR, LF and Ctrl-Z, which end
        # a line or the file, and not 00h, which reading drops.
        left_out = {0x00, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1A, 0x1C, 0x1D, 0x1E, 0x1F}
        name = bytes(b for b in range(256) if b not in left_out)
        self.config(b"5000", name)
        self.start()
        rows = self.wait_for_prompt()
        shown = "".join(rows[r].ljust(80) for r in (2, 3, 4, 5))
        expected = "".join(glyph(b) for b in name)
        self.assertEqual(rows[1], "Error,")
        self.assertEqual(shown[:len(expected)], expected)
        self.assertEqual(shown[len(expected):].rstrip(), " not found!")
        self.tmux.keys("a")
        self.assertEqual(self.finish(), 0)


class KeyWait(TerminalRun):
    def test_unrecognised_keys_do_not_end_it(self):
        for ending in ("q", "F1"):
            with self.subTest(ending=ending):
                self.new_session()
                self.start()
                self.wait_for_prompt()
                # Alt+Enter, Ctrl+Up and Alt+Backspace give no key text.
                self.tmux.keys("M-Enter", "C-Up", "M-BSpace")
                time.sleep(0.5)
                self.assertTrue(self.tmux.running(), "an unrecognised key ended the wait")
                self.tmux.keys(ending)
                self.assertEqual(self.finish(), 0)

    # What terminals send as replies, to trund or to a program before it.
    REPLIES = [
        ("OSC ended by BEL", b"\x1b]0;t\x07"),
        ("OSC ended by ST", b"\x1b]11;rgb:ffff/ffff/ffff\x1b\\"),
        ("DCS", b"\x1bP1$r0;1m\x1b\\"),
        ("APC", b"\x1b_Gi=1;OK\x1b\\"),
        ("PM", b"\x1b^message\x1b\\"),
        ("SOS", b"\x1bXstring\x1b\\"),
        ("overlong control sequence", b"\x1b[" + b"0" * 40 + b"A"),
    ]

    def test_terminal_replies_do_not_end_it_and_a_key_after_one_does(self):
        for what, reply in self.REPLIES:
            with self.subTest(reply=what):
                self.new_session()
                self.start()
                self.wait_for_prompt()
                self.tmux.send_bytes(reply)
                time.sleep(0.3)
                self.assertTrue(self.tmux.running(), f"the {what} ended the wait")
                self.tmux.send_bytes(reply + b"x")  # a key right behind it, in the same read
                self.assertEqual(self.finish(), 0)

    def test_a_key_after_a_reply_that_never_ends_ends_it(self):
        self.start()
        self.wait_for_prompt()
        self.tmux.send_bytes(b"\x1b]0;a title without its end")
        time.sleep(0.3)
        self.assertTrue(self.tmux.running(), "the unended string ended the wait")
        self.tmux.keys("x")  # once the input has paused, the string is given up
        self.assertEqual(self.finish(), 0)

    def test_a_key_typed_while_busy_ends_it_at_once(self):
        self.start(before="sleep 0.7")
        self.tmux.keys("z")  # typed before trund runs
        self.assertEqual(self.finish(), 0)
        self.assertEqual(self.tmux.screen()[3], PROMPT.rstrip())

    def test_resize_while_waiting(self):
        self.start()
        self.wait_for_prompt()
        for width, height in [(40, 10), (1, 1), (132, 50), (80, 25)]:
            self.tmux.resize(width, height)
            time.sleep(0.1)
        self.assertTrue(self.tmux.running())
        self.tmux.keys("k")
        self.assertEqual(self.finish(), 0)

    def test_sigterm_during_the_wait_gives_the_terminal_back(self):
        self.start()
        self.wait_for_prompt()
        os.kill(self.tmux.program_pid(), signal.SIGTERM)
        self.assertEqual(self.finish(), 128 + signal.SIGTERM)


class EndedWhileTheArchiverRuns(TerminalRun):
    def archiver_of(self, trund):
        """The archiver that trund's interpreter became, once it runs."""
        def archiver():
            children = Path("/proc/%d/task/%d/children" % (trund, trund)).read_text().split()
            try:
                return children and Path("/proc", children[0], "comm").read_text().strip() == "pkzip" and children[0]
            except FileNotFoundError:  # the interpreter ended meanwhile
                return None
        self.tmux.wait_until(archiver, what="the archiver")
        return archiver()

    def test_sigterm_waits_for_the_archiver_then_gives_the_terminal_back(self):
        data = b"x" * 6000
        log = self.ws.write("c/LOGS/CALLS.LOG", data)
        arc = self.ws.dir("d/ARC")
        self.config(b"100", b"C:\\LOGS\\CALLS.LOG")
        # Another archiver's lock on the directory keeps this one waiting
        # for as long as the test needs.
        lock = os.open(arc, os.O_RDONLY)
        self.addCleanup(os.close, lock)
        fcntl.flock(lock, fcntl.LOCK_EX)
        self.start()
        trund = self.tmux.program_pid()
        archiver = self.archiver_of(trund)
        os.kill(trund, signal.SIGTERM)
        self.assertEqual(self.finish(), 128 + signal.SIGTERM)
        self.assertFalse(Path("/proc", archiver).exists(), "no child runs on behind trund")
        region = self.tmux.tmux("display-message", "-p", "-t", "0",
                                "#{scroll_region_upper} #{scroll_region_lower}").split()
        self.assertEqual(region, ["0", str(self.height - 1)], "the whole screen scrolls again")
        shown = self.tmux.screen()
        time.sleep(0.3)
        self.assertEqual(self.tmux.screen(), shown, "nothing is printed after trund has ended")
        self.assertEqual(log.read_bytes(), data)
        self.assertEqual(list(arc.iterdir()), [])


class ScrollingRegion(TerminalRun):
    def region(self):
        return self.tmux.tmux("display-message", "-p", "-t", "0",
                              "#{scroll_region_upper} #{scroll_region_lower}").split()

    def test_text_window_is_the_region_while_waiting_and_the_whole_screen_after(self):
        for answered in (True, False):
            with self.subTest(cursor_answered=answered):
                self.new_session()
                self.start(before="seq 1 40", cursor_answered=answered)
                rows = self.wait_for_prompt()
                self.assertEqual(rows[1], "Error, invalid configuration file or file not found!")
                self.assertEqual(self.region(), ["0", "23"])
                self.tmux.keys("x")
                self.assertEqual(self.finish(), 0)
                self.assertEqual(self.region(), ["0", "24"])


class TinyTerminal(TerminalRun):
    width, height = 1, 2

    def test_outcomes_on_one_column_and_two_rows(self):
        self.watched(1234)
        self.config(b"5000", b"C:\\LOGS\\CALLS.LOG")
        self.start()
        self.assertEqual(self.finish(), 0)
        self.config(b"5000", b"C:\\LOGS\\MISSING.LOG")
        self.new_session()
        self.start()
        self.tmux.wait_until(lambda: not self.tmux.cursor()[2], what="the key wait")
        self.tmux.keys("x")
        self.assertEqual(self.finish(), 0)


if __name__ == "__main__":
    harness.main()
