"""TRUND.EXE under DOSBox when the store of text values runs out: the
failure is the ordinary 14, which the region's handler takes (its screen,
then the key wait), never the fatal report. The store lies in the heap of
the data segment, so it runs out with a long item, with a long text built
from one, and sooner when little memory is free."""

import unittest

import dos_harness
from dosbox_session import Case
from measure_memory import load_paragraphs

PROMPT = b"\r\nPress any key to continue... "
CONFIGURATION_FAILURE = b"\r\nError, invalid configuration file or file not found!\r\n" + PROMPT
TARGET_FAILURE = b"\r\nError, C:\\CALLS.LOG not found!\r\n" + PROMPT


def config(target, archive_dir=b"C:\\ARC"):
    return b"100\r\n" + target + b"\r\n" + archive_dir + b"\r\n"


def case(name, configuration, memory_beyond_load=None, **options):
    before = []
    if memory_beyond_load is not None:
        free = load_paragraphs(dos_harness.program("TRUND")) + memory_beyond_load
        before.append(f"Y:\\MEMHOLD {free} > NUL")
    # The target exists and is past the limit: only a failure keeps the
    # archive outcome from starting.
    return Case(name, drives={"C": {"TRUND.CFG": configuration, "CALLS.LOG": b"x" * 200}}, before=before, **options)


# (name, configuration, paragraphs free beyond the load size or None for
# all DOSBox has, what standard output holds)
CASES = [
    ("a 20,000-byte line 2", config(b"C:\\" + b"N" * 20000), None, CONFIGURATION_FAILURE),
    ("a 32,000-byte line 2", config(b"C:\\" + b"N" * 32000), None, CONFIGURATION_FAILURE),
    ("a 5,000-byte line 2 in little memory", config(b"C:\\" + b"N" * 5000), 400, CONFIGURATION_FAILURE),
    # Read whole, but the archive name and command built from it do not fit.
    ("a 12,000-byte archive directory", config(b"C:\\CALLS.LOG", b"C:\\" + b"A" * 12000), None, TARGET_FAILURE),
    ("a 15,500-byte archive directory", config(b"C:\\CALLS.LOG", b"C:\\" + b"A" * 15500), None, TARGET_FAILURE),
]


class TextStoreExhausted(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # MEMHOLD stays resident: the case that holds memory runs last.
        cases = sorted((case(name, configuration, memory) for name, configuration, memory, _ in CASES),
                       key=lambda c: c.before != [])
        cases.insert(0, case("on the screen", config(b"C:\\" + b"N" * 20000), stdin=None, redirect_stdout=False,
                             save_screen=True, keys=["1C0D"]))
        cls.results = dos_harness.run(cases, extra_programs=["MEMHOLD"])

    def test_the_handler_takes_14_and_the_program_ends_after_the_key_wait(self):
        for name, _, _, expected in CASES:
            with self.subTest(name):
                result = self.results[name]
                self.assertEqual((result.status, result.stdout), ("0", expected))

    def test_on_the_screen_the_configuration_failure_waits_for_a_key(self):
        result = self.results["on the screen"]
        self.assertEqual(result.status, "0")
        rows = [row.rstrip() for row in result.screen.text()[:4]]
        self.assertEqual(rows, [b"", b"Error, invalid configuration file or file not found!", b"",
                                b"Press any key to continue..."])


if __name__ == "__main__":
    dos_harness.main()
