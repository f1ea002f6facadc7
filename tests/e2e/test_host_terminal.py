"""The host terminal layer on a real terminal (tmux), driven on its own by
the small driver program: the keys that a terminal really sends, the
cursor found at start and after a child, the scrolling region, the glyphs,
and the terminal given back as found at every end."""

import fcntl
import os
import pty
import select
import signal
import struct
import tempfile
import termios
import time
import unittest

import harness
from cp437_glyphs import glyph
from tmux_session import TmuxSession


def driver():
    return harness.BUILD / "tests" / "terminal_driver"


class DriverSession(unittest.TestCase):
    width, height = 80, 25

    def setUp(self):
        self.tmux = None
        self.new_session()

    def tearDown(self):
        self.tmux.close()

    def new_session(self):
        if self.tmux is not None:
            self.tmux.close()
        self.tmux = TmuxSession(self.width, self.height)
        self.log = self.tmux.dir / "driver.log"

    def start(self, *operations, before="", wait=True):
        """Starts the driver; with wait, returns once it holds the terminal."""
        self.tmux.start([driver(), *operations], env={"TERMINAL_DRIVER_LOG": str(self.log)}, before=before)
        if wait:
            self.tmux.wait_until(lambda: self.log.exists(), what="the driver's log")

    def lines(self):
        return self.log.read_text().splitlines() if self.log.exists() else []

    def wait_logged(self, count, timeout=10):
        """The first count readings the driver logged."""
        self.tmux.wait_until(lambda: len(self.lines()) >= count, timeout, f"{count} log lines")
        return self.lines()[:count]

    def finish(self):
        status = self.tmux.exit_status()
        self.assertEqual(self.tmux.stty_after(), self.tmux.stty_before())
        return status


class Keys(DriverSession):
    # (tmux key, logged key) in the form "key CHARACTER SCAN", enhanced.
    KEYS = [
        ("a", "key 61 1E"), ("Z", "key 5A 2C"), ("Enter", "key 0D 1C"), ("Tab", "key 09 0F"),
        ("BSpace", "key 08 0E"), ("C-c", "key 03 2E"), ("C-z", "key 1A 2C"), ("Escape", "key 1B 01"),
        ("Up", "key E0 48"), ("Down", "key E0 50"), ("Left", "key E0 4B"), ("Right", "key E0 4D"),
        ("Home", "key E0 47"), ("End", "key E0 4F"), ("PPage", "key E0 49"), ("NPage", "key E0 51"),
        ("IC", "key E0 52"), ("DC", "key E0 53"), ("BTab", "key 00 0F"),
        ("C-Left", "key E0 73"), ("C-Right", "key E0 74"), ("C-Home", "key E0 77"), ("C-End", "key E0 75"),
        ("C-PPage", "key E0 84"), ("C-NPage", "key E0 76"), ("M-Up", "key 00 98"),
        ("F1", "key 00 3B"), ("F2", "key 00 3C"), ("F3", "key 00 3D"), ("F4", "key 00 3E"),
        ("F5", "key 00 3F"), ("F6", "key 00 40"), ("F7", "key 00 41"), ("F8", "key 00 42"),
        ("F9", "key 00 43"), ("F10", "key 00 44"), ("F11", "key 00 85"), ("F12", "key 00 86"),
        ("S-F1", "key 00 54"), ("S-F5", "key 00 58"), ("S-F12", "key 00 88"),
        ("C-F1", "key 00 5E"), ("C-F10", "key 00 67"), ("C-F11", "key 00 89"),
        ("M-F1", "key 00 68"), ("M-F10", "key 00 71"), ("M-F12", "key 00 8C"),
        ("M-a", "key 00 1E"), ("M-z", "key 00 2C"), ("M-1", "key 00 78"), ("M-0", "key 00 81"),
    ]

    def test_every_key_the_terminal_sends(self):
        self.start("keys", str(len(self.KEYS) + 1))
        for key, _ in self.KEYS:
            self.tmux.keys(key)
            # Keys apart, so that a lone ESC is not taken as Alt with the next.
            time.sleep(0.15 if key == "Escape" else 0.02)
        self.tmux.text("é")
        lines = self.wait_logged(len(self.KEYS) + 1)
        self.assertEqual(lines[:len(self.KEYS)], [logged for _, logged in self.KEYS])
        self.assertEqual(lines[len(self.KEYS)], "key 82 00")
        self.assertEqual(self.finish(), 0)

    def test_keys_typed_before_the_start_are_kept(self):
        self.start("keys", "2", before="sleep 0.7", wait=False)
        self.tmux.keys("q", "F1")  # typed while the shell sleeps
        self.assertEqual(self.wait_logged(2), ["key 71 10", "key 00 3B"])
        self.assertEqual(self.finish(), 0)

    def test_return_prompt_wait_discards_earlier_keys(self):
        self.start("sleep", "1500", "anykey", "keys", "1")
        self.tmux.keys("a", "b", "c")  # typed ahead: discarded by the wait
        time.sleep(2.0)
        self.tmux.keys("x")
        self.assertEqual(self.wait_logged(1), ["anykey"])
        self.tmux.keys("y")
        self.assertEqual(self.wait_logged(2)[1], "key 79 15")
        self.assertEqual(self.finish(), 0)


class Screen(DriverSession):
    def test_cursor_found_at_start(self):
        for before, row, column in [("printf '\\033[2J\\033[10;5H'", 9, 4),
                                    ("clear; seq 1 40", 24, 0)]:
            with self.subTest(before=before):
                self.new_session()
                self.start("cursor", before=before)
                self.assertEqual(self.wait_logged(2), [f"cursor {row} {column}", "size 80 25"])
                self.assertEqual(self.finish(), 0)

    def test_last_row_never_scrolls_and_the_region_is_reset_at_the_end(self):
        self.start("store", "24", "0", b"LAST".hex(), "07",
                   *["scroll", "1", "0", "0", "23", "79"] * 30,
                   "store", "23", "0", b"WINDOW".hex(), "07", "word", "23", "6")
        self.assertEqual(self.finish(), 0)
        rows = self.tmux.screen()
        self.assertEqual(rows[24], "LAST")
        self.assertEqual(rows[23], "WINDOW")
        # After the end the whole screen scrolls again.
        self.new_session()
        self.start("store", "24", "0", b"LAST".hex(), "07", "word", "23", "0")
        self.assertEqual(self.finish(), 0)
        self.tmux.tmux("respawn-pane", "-k", "-t", "0", "seq 1 30; sleep 30")
        rows = self.tmux.wait_for(r"30")
        self.assertNotIn("LAST", rows)

    def test_glyphs_of_all_bytes(self):
        self.start("store", "0", "0", bytes(range(256)).hex(), "07", "word", "5", "0")
        self.assertEqual(self.finish(), 0)
        rows = self.tmux.screen()
        shown = "".join(rows[r].ljust(80) for r in range(3)) + rows[3].ljust(16)[:16]
        expected = "".join(glyph(b) for b in range(256))
        self.assertEqual(shown, expected)

    def test_cursor_hidden_while_held_and_shown_after(self):
        self.start("shape", "2707", "word", "3", "3", "cursor", "sleep", "800")
        self.wait_logged(2)
        self.assertEqual(self.tmux.cursor(), (3, 3, False))
        self.assertEqual(self.finish(), 0)
        self.assertTrue(self.tmux.cursor()[2])

    def test_beep_writes_no_visible_byte(self):
        self.start("store", "0", "0", b"ab".hex(), "07", "beep", "word", "1", "0")
        self.assertEqual(self.finish(), 0)
        self.assertEqual(self.tmux.screen()[0], "ab")

    def test_child_gets_the_terminal_as_found_and_its_cursor_is_read_back(self):
        child = self.tmux.dir / "child.sh"
        child.write_text(f"stty -g > {self.tmux.dir}/stty-child\nprintf 'child output\\n\\n'\n")
        self.start("word", "5", "0", "shape", "2707", "shape", "0607", "child", "/bin/sh", str(child),
                   "cursor", "sleep", "300")
        self.assertEqual(self.wait_logged(2)[0], "cursor 7 0")
        self.assertEqual((self.tmux.dir / "stty-child").read_text().strip(), self.tmux.stty_before())
        self.assertEqual(self.tmux.screen()[5], "child output")
        self.assertEqual(self.finish(), 0)


class Tiny(DriverSession):
    width, height = 1, 2

    def test_tiny_terminal(self):
        self.start("cursor", "store", "0", "0", b"AB".hex(), "07", "store", "1", "0", b"C".hex(), "07",
                   "scroll", "1", "0", "0", "0", "0", "repeat", "41", "3", "beep")
        self.assertEqual(self.finish(), 0)
        self.assertEqual(self.lines()[1:], ["size 1 2", "done"])


class Resized(DriverSession):
    def test_resize_while_waiting_for_a_key(self):
        self.start("keys", "1", "store", "0", "0", b"after".hex(), "07", "cursor")
        for width, height in [(40, 10), (120, 40), (1, 1), (80, 25)]:
            self.tmux.resize(width, height)
            time.sleep(0.1)
        self.assertTrue(self.tmux.running())
        self.tmux.keys("k")
        self.assertEqual(self.wait_logged(4)[0], "key 6B 25")
        self.assertEqual(self.lines()[2], "size 80 25", "the size stays the one found at start")
        self.assertEqual(self.finish(), 0)


class Signals(DriverSession):
    def test_ending_signals_give_the_terminal_back(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGINT):
            with self.subTest(signal=number.name):
                self.new_session()
                self.start("shape", "2707", "keys", "1")
                pid = self.tmux.program_pid()
                self.tmux.wait_until(lambda: not self.tmux.cursor()[2], what="the hidden cursor")
                os.kill(pid, number)
                self.assertEqual(self.finish(), 128 + number)
                self.assertTrue(self.tmux.cursor()[2], "the cursor is shown again")


class SlowTerminal(unittest.TestCase):
    """A terminal played by the test on a pseudo-terminal: one that answers
    the cursor position request late, or never."""

    def run_driver(self, answer, answer_after, keys):
        log = os.path.join(self.dir, "driver.log")
        pid, master = pty.fork()
        if pid == 0:
            os.environ["TERMINAL_DRIVER_LOG"] = log
            os.execv(str(driver()), [str(driver()), "cursor", "keys", "1"])
        try:
            fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            output = b""
            while b"\x1b[6n" not in output:
                output += os.read(master, 1024)
            time.sleep(answer_after)
            if answer:
                os.write(master, answer)
            os.write(master, keys)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 0.1)
                try:
                    if ready:
                        os.read(master, 1024)
                except OSError:
                    break  # the driver has ended
            _, status = os.waitpid(pid, 0)
            self.assertEqual(os.waitstatus_to_exitcode(status), 0)
            with open(log) as lines:
                return lines.read().splitlines()
        finally:
            os.close(master)

    def setUp(self):
        self.dir = self.enterContext(tempfile.TemporaryDirectory())

    def test_no_answer_puts_the_cursor_at_the_start_of_the_last_row(self):
        self.assertEqual(self.run_driver(None, 0.7, b"a")[:3], ["cursor 24 0", "size 80 25", "key 61 1E"])

    def test_a_late_answer_is_no_key(self):
        # "ESC [ 1 ; 5 R" is also how a terminal sends Ctrl+F3.
        self.assertEqual(self.run_driver(b"\x1b[1;5R", 0.7, b"a")[:3], ["cursor 24 0", "size 80 25", "key 61 1E"])

    def test_keys_typed_around_the_answer_stay_keys(self):
        self.assertEqual(self.run_driver(b"q\x1b[3;9R", 0.05, b"")[:3], ["cursor 2 8", "size 80 25", "key 71 10"])


if __name__ == "__main__":
    harness.main()
