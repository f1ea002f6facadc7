"""Cases of the check outcomes whose rules are the same on Linux and on
MS-DOS: one table, run by tests/e2e/test_shared_cases.py against the Linux
build and by tests/dos/test_shared_cases.py against TRUND.EXE under DOSBox,
with the same expected bytes.

Each case lays out files on drives C: and D: ({"C/WORK/TRUND.CFG": bytes},
a size instead of bytes makes a sparse file), runs trund in C:\\WORK with
standard output redirected to a file and standard input from the given
bytes, and expects exit status 0 and exactly the given output."""

from dataclasses import dataclass, field

CONFIG_FAILURE = (b"\r\nError, invalid configuration file or file not found!\r\n"
                  b"\r\nPress any key to continue... ")


def target_failure(name):
    return b"\r\nError, " + name + b" not found!\r\n\r\nPress any key to continue... "


def report(size, limit):
    return b"\r\nCheck  " + size + b"  against  " + limit + b" \r\n"


@dataclass
class CheckCase:
    name: str
    files: dict
    expected: bytes
    stdin: bytes = b""
    environment: dict = field(default_factory=dict)


def config(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def _cases():
    yield CheckCase("report", {"C/LOGS/CALLS.LOG": b"x" * 1234, "C/WORK/TRUND.CFG": config(b"5000", b"C:\\LOGS\\CALLS.LOG", b"D:\\ARC")},
                    report(b"1234", b"5000"))
    yield CheckCase("size equal to the limit", {"C/LOGS/CALLS.LOG": b"x" * 5000,
                                                "C/WORK/TRUND.CFG": config(b"5000", b"C:\\LOGS\\CALLS.LOG", b"D:\\ARC")},
                    report(b"5000", b"5000"))
    yield CheckCase("empty file against zero", {"C/LOGS/EMPTY.LOG": b"",
                                                "C/WORK/TRUND.CFG": config(b"0", b"C:\\LOGS\\EMPTY.LOG", b"D:\\ARC")},
                    report(b"0", b"0"))
    yield CheckCase("sizes around two to the 24th", {"C/BIG.LOG": 16_777_217,
                                                     "C/WORK/TRUND.CFG": config(b"16777216", b"C:\\BIG.LOG", b"D:\\ARC")},
                    report(b"1.677722E+07", b"1.677722E+07"))
    yield CheckCase("configuration missing", {"C/WORK/OTHER.TXT": b""}, CONFIG_FAILURE)
    yield CheckCase("a key from redirected input ends the wait", {"C/WORK/OTHER.TXT": b""}, CONFIG_FAILURE, stdin=b"q")

    for name, data in {
        "empty": b"",
        "ctrl-z first": b"\x1a5000\r\nC:\\X\r\nD:\\\r\n",
        "blanks only": b"     ",
        "two lines": b"5000\r\nC:\\X\r\n",
        "one line": b"5000\r\n",
        "beyond single": b"1E39\r\nC:\\X\r\nD:\\\r\n",
        "bad suffix": b"1.5%\r\nC:\\X\r\nD:\\\r\n",
        "line feeds only": b"5000\nC:\\X\nD:\\\n",
        "item too long": b"5000\r\n" + b"A" * 32767 + b"\r\nD:\\\r\n",
        "ctrl-z in line 2": b"5000\r\nC:\\X\x1aY\r\nD:\\\r\n",
    }.items():
        yield CheckCase(f"configuration {name}", {"C/WORK/TRUND.CFG": data}, CONFIG_FAILURE)

    for name in [b"C:\\LOGS\\NOPE.LOG", b"C:\\NODIR\\X.LOG", b"C:\\LOGS\\ADIR", b"", b"Q:\\X.LOG"]:
        yield CheckCase(f"target {name!r}", {"C/LOGS/ADIR/KEEP.TXT": b"", "C/WORK/TRUND.CFG": config(b"5000", name, b"D:\\ARC")},
                        target_failure(name))

    for name, size in [(b"d:\\logs\\calls.log", b"77"), (b"D:/LOGS/CALLS.LOG", b"77"), (b"here.txt", b"9"),
                       (b"..\\WORK\\HERE.TXT", b"9"), (b"C:HERE.TXT", b"9")]:
        yield CheckCase(f"name {name!r}", {"D/Logs/Calls.Log": b"y" * 77, "C/WORK/here.txt": b"z" * 9,
                                           "C/WORK/TRUND.CFG": config(b"100", name, b"D:\\ARC")},
                        report(size, b"100"))

    for name in [b"NUL", b"C:\\LOGS\\nul.txt"]:
        yield CheckCase(f"device {name!r}", {"C/LOGS/KEEP.TXT": b"", "C/WORK/TRUND.CFG": config(b"10", name, b"D:\\ARC")},
                        report(b"1", b"10"))

    for data, limit in [(b"5E5\r\nC:\\F.LOG\r\nD:\\ARC\r\n", b"500000"), (b"&H7A120\r\nC:\\F.LOG\r\nD:\\ARC\r\n", b"500000"),
                        (b"500000   \r\nC:\\F.LOG\r\nD:\\ARC\r\n", b"500000"),
                        (b"500000,C:\\F.LOG\r\nD:\\ARC\r\n", b"500000"), (b"500000 C:\\F.LOG\r\nD:\\ARC\r\n", b"500000"),
                        (b"123456789\r\nC:\\F.LOG\r\nD:\\ARC\r\n", b"1.234568E+08")]:
        yield CheckCase(f"line one {data[:12]!r}", {"C/F.LOG": b"x" * 10, "C/WORK/TRUND.CFG": data}, report(b"10", limit))

    for value, first in [("hello", b"hello\r\n"), ("   ", b"")]:
        yield CheckCase(f"NO87={value!r} before the report", {"C/LOGS/CALLS.LOG": b"x" * 1234,
                                                               "C/WORK/TRUND.CFG": config(b"5000", b"C:\\LOGS\\CALLS.LOG", b"D:\\ARC")},
                        first + report(b"1234", b"5000"), environment={"NO87": value})
        yield CheckCase(f"NO87={value!r} before the configuration failure", {"C/WORK/OTHER.TXT": b""},
                        first + CONFIG_FAILURE, environment={"NO87": value})


CASES = list(_cases())
