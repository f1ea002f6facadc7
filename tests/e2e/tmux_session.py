"""A real terminal for the end-to-end tests: a program runs in a tmux pane
of a given size, keys are typed into it with send-keys, and the screen is
read back with capture-pane.

Each session has its own tmux server (its own socket), without a status
line, so the pane is exactly the size asked for. The program runs under a
small wrapper shell (test support only) that notes the terminal's mode
(`stty -g`) before and after the program and the program's exit status,
marks the end by setting the pane's title (tmux handles the pane's output
in order, so once the title shows, the screen is complete), and then keeps
the pane open so that its last screen can still be read.
"""

import os
import re
import shlex
import subprocess
import tempfile
import time
from pathlib import Path

TMUX_CONFIG = """\
set -g status off
set -g escape-time 0
set -g default-terminal xterm-256color
"""


ENDED = "program-ended"


class TmuxSession:
    def __init__(self, width=80, height=25):
        self.width = width
        self.height = height
        self._dir = tempfile.TemporaryDirectory(prefix="trund-tmux-")
        self.dir = Path(self._dir.name)
        self.socket = str(self.dir / "socket")
        (self.dir / "tmux.conf").write_text(TMUX_CONFIG)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                    "TERM": "xterm-256color", "HOME": str(self.dir)}
        self.started = False

    # -- tmux itself -------------------------------------------------------

    def tmux(self, *args, check=True):
        done = subprocess.run(["tmux", "-S", self.socket, "-f", str(self.dir / "tmux.conf"), *args],
                              env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
        if check and done.returncode != 0:
            raise RuntimeError(f"tmux {args}: {done.stderr.decode(errors='replace')}")
        return done.stdout.decode("utf-8", errors="replace")

    def close(self):
        if self.started:
            self.tmux("kill-server", check=False)
        self._dir.cleanup()

    # -- running a program -------------------------------------------------

    def start(self, argv, cwd=None, env=None, before="", stdout_file=None, stdin_file=None):
        """Starts argv in the pane. `before` is shell text run first in the
        pane (to place the cursor, fill the screen, ...). The program's
        standard output and input may be redirected to or from files."""
        variables = dict(self.env)
        variables.update(env or {})
        command = " ".join(shlex.quote(str(a)) for a in argv)
        if stdout_file is not None:
            command += " > " + shlex.quote(str(stdout_file))
        if stdin_file is not None:
            command += " < " + shlex.quote(str(stdin_file))
        d = self.dir
        script = (
            "ulimit -c 0\n"
            f"stty -g > {d}/stty-before\n"
            f"{before}\n"
            f"{command}\n"
            "status=$?\n"
            f"stty -g > {d}/stty-after\n"
            f"echo $status > {d}/status\n"
            f"printf '\\033]2;{ENDED}\\033\\\\'\n"
            "exec sleep 3600\n"
        )
        (d / "run.sh").write_text(script)
        exports = " ".join(f"{k}={shlex.quote(v)}" for k, v in variables.items())
        pane_command = f"cd {shlex.quote(str(cwd or d))} && exec env -i {exports} /bin/sh {d}/run.sh"
        self.tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height), pane_command)
        self.started = True
        self.program = str(argv[0])

    def program_pid(self, timeout=10):
        """The pid of the program that the wrapper shell runs: the child
        that runs argv[0], not the commands the shell runs before it."""
        shell = int(self.tmux("display-message", "-p", "#{pane_pid}").strip())
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                for pid in Path(f"/proc/{shell}/task/{shell}/children").read_text().split():
                    if Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[0] == self.program.encode():
                        return int(pid)
            except FileNotFoundError:  # a child that ended while it was looked at
                pass
            time.sleep(0.02)
        raise TimeoutError("the program did not start")

    def exit_status(self, timeout=10):
        """Waits for the program's end; its exit status as the shell gives it
        (128 + n after signal n). The pane has shown all its output then."""
        self.wait_until(lambda: not self.running(), timeout, "the program's end")
        return int((self.dir / "status").read_text())

    def running(self):
        return self.tmux("display-message", "-p", "-t", "0", "#{pane_title}").strip() != ENDED

    def stty_before(self):
        return (self.dir / "stty-before").read_text().strip()

    def stty_after(self):
        return (self.dir / "stty-after").read_text().strip()

    # -- typing and reading ------------------------------------------------

    def keys(self, *keys):
        """Types tmux key names (F1, Up, C-c, M-a, Escape, Enter, ...)."""
        self.tmux("send-keys", "-t", "0", *keys)

    def text(self, text):
        """Types the characters of text literally."""
        self.tmux("send-keys", "-t", "0", "-l", text)

    def send_bytes(self, data):
        """Sends the bytes to the program as the terminal would (replies)."""
        self.tmux("send-keys", "-t", "0", "-H", *(f"{b:02x}" for b in data))

    def screen(self):
        """The pane's rows as text (trailing blanks cut), exactly height rows."""
        rows = self.tmux("capture-pane", "-p", "-t", "0").split("\n")
        rows = rows[:self.height]
        return rows + [""] * (self.height - len(rows))

    def cursor(self):
        """(row, column) of the pane's cursor, from 0, and whether it shows."""
        x, y, shown = self.tmux("display-message", "-p", "-t", "0",
                                "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(y), int(x), shown == "1"

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "0", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    def wait_for(self, pattern, timeout=10):
        """Waits until the screen (rows joined by newlines) matches the
        regular expression; answers the screen's rows."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.screen()
            if re.search(pattern, "\n".join(rows)):
                return rows
            if time.monotonic() > deadline:
                raise TimeoutError(f"{pattern!r} not on the screen:\n" + "\n".join(rows))
            time.sleep(0.05)

    def wait_until(self, predicate, timeout=10, what="the condition"):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                raise TimeoutError(what + " did not come:\n" + "\n".join(self.screen()))
            time.sleep(0.02)
