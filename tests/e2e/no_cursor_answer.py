"""Test support: runs a program on a pseudo-terminal of its own, between it
and the real terminal, and takes the program's cursor position requests
("ESC [ 6 n") out of what it writes, so that the terminal never answers
them. Everything else passes through both ways; the pseudo-terminal has
the real one's size. Exits with the program's status (128 + n after
signal n).

    python3 no_cursor_answer.py PROGRAM [ARG...]
"""

import fcntl
import os
import pty
import select
import sys
import termios
import tty

REQUEST = b"\x1b[6n"


def held_back(data):
    """How many bytes at the end of data may begin a request."""
    for length in range(min(len(REQUEST) - 1, len(data)), 0, -1):
        if REQUEST.startswith(data[-length:]):
            return length
    return 0


def main():
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, size)
        os.execvp(sys.argv[1], sys.argv[1:])
    mode = termios.tcgetattr(0)
    tty.setraw(0)
    pending = b""
    watched = [0, master]
    try:
        while True:
            ready, _, _ = select.select(watched, [], [])
            if 0 in ready:
                typed = os.read(0, 1024)
                if typed:
                    os.write(master, typed)
                else:
                    watched.remove(0)
            if master in ready:
                try:
                    written = os.read(master, 4096)
                except OSError:  # the program has ended
                    break
                if not written:
                    break
                pending = (pending + written).replace(REQUEST, b"")
                keep = held_back(pending)
                os.write(1, pending[:len(pending) - keep])
                pending = pending[len(pending) - keep:]
    finally:
        os.write(1, pending)
        termios.tcsetattr(0, termios.TCSADRAIN, mode)
    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    sys.exit(128 - code if code < 0 else code)


if __name__ == "__main__":
    main()
