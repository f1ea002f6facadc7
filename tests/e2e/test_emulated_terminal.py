"""trund on a terminal emulated by pyte through a pseudo-terminal: the text
window stays the scrolling region also when the terminal does not answer
the cursor position request, and the whole screen is given back at the end
also to an emulator that reads the bare "ESC [ r" as keeping the bottom
margin (as pyte does)."""

import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time
import unittest

import harness
from harness import Workspace

try:
    import pyte
except ImportError:  # a Python of its own (pyenv, a venv) beside Debian's python3-pyte
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte

PROMPT = "Press any key to continue..."
CURSOR_REQUEST = b"\x1b[6n"


class StandardScreen(pyte.Screen):
    """pyte as a VT100 reads "ESC [ r": the whole screen as the region."""

    def set_margins(self, top=None, bottom=None):
        if not top and not bottom:
            self.margins = None
            self.cursor_position()
        else:
            super().set_margins(top, bottom)


class EmulatedTerminal:
    """A program on a pseudo-terminal whose other side is two pyte screens,
    pyte's own and a standard one, fed the same bytes. With answer, the
    terminal answers each cursor position request with its cursor."""

    def __init__(self, argv, cwd, env, answer, columns=80, rows=25):
        self.screens = [pyte.Screen(columns, rows), StandardScreen(columns, rows)]
        self.streams = [pyte.ByteStream(screen) for screen in self.screens]
        self.answer = answer
        self.requests = 0
        self.output = b""
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            os.chdir(cwd)
            os.execve(argv[0], argv, env)

    def pump(self, until, timeout=10):
        """Shows what the program writes until the condition holds (or the
        program ends); fails after timeout seconds."""
        deadline = time.monotonic() + timeout
        while not until():
            if time.monotonic() > deadline:
                raise TimeoutError("\n".join(self.screens[0].display))
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:  # the program has ended and closed the terminal
                return
            self.output += data
            for stream in self.streams:
                stream.feed(data)
            if self.answer and self.output.count(CURSOR_REQUEST) > self.requests:
                self.requests += 1
                cursor = self.screens[0].cursor
                os.write(self.master, f"\x1b[{cursor.y + 1};{cursor.x + 1}R".encode())

    def waiting_after(self, prompt):
        """The prompt shows and the hidden cursor stands right behind it: the
        program's last output before a key wait."""
        screen = self.screens[0]
        return screen.cursor.hidden and screen.display[screen.cursor.y][:screen.cursor.x] == prompt + " "

    def type(self, data):
        os.write(self.master, data)

    def finish(self):
        """Waits for the program's end; its exit status."""
        self.pump(lambda: False)
        _, status = os.waitpid(self.pid, 0)
        self.pid = None
        return os.waitstatus_to_exitcode(status)

    def close(self):
        if self.pid is not None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.master)


class RegionWithoutCursorAnswer(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.work = self.ws.dir("c/work")  # no trund.cfg: the key wait of the configuration failure

    def tearDown(self):
        self.ws.close()

    def test_text_window_is_the_region_while_waiting_and_the_whole_screen_after(self):
        for answer in (False, True):
            with self.subTest(answered=answer):
                env = harness.trund_environment(f"C={self.ws.root / 'c'}", {"LANG": "C.UTF-8", "TERM": "xterm"})
                terminal = EmulatedTerminal([str(harness.program())], self.work, env, answer)
                self.addCleanup(terminal.close)
                terminal.pump(lambda: terminal.waiting_after(PROMPT))
                for screen in terminal.screens:
                    self.assertEqual(screen.margins, pyte.screens.Margins(0, 23), type(screen).__name__)
                    self.assertEqual(screen.display[1].rstrip(), "Error, invalid configuration file or file not found!")
                    self.assertEqual(screen.display[3].rstrip(), PROMPT)
                terminal.type(b"x")
                self.assertEqual(terminal.finish(), 0)
                for screen in terminal.screens:
                    self.assertIn(screen.margins, (None, pyte.screens.Margins(0, 24)), type(screen).__name__)
                self.assertIn(CURSOR_REQUEST, terminal.output)


if __name__ == "__main__":
    harness.main()
