"""The DOS realisation of the seam against DOSBox's DOS and BIOS: each
operation answers what that machine answers, through a test program that
drives the platform layer directly."""

import unittest

import dos_harness
from dosbox_session import Case

EXPECTED = [
    b"drive C", b"directory WORK", b"open ok", b"read hello", b"length 11", b"read at end 0",
    b"disk file device bit 0", b"close ok", b"close again error 6", b"missing file error 2",
    # standard output goes to a file on X:, drive 23
    b"missing path error 3", b"extended error 3", b"redirected output device bit and drive 0 23", b"NUL device and console bits 128",
    b"reset disks ok",
    b"version 5.0", b"environment entry found", b"ctrl-break flips yes", b"own handler reads back yes",
    b"system handler back yes", b"block holds data and stack yes", b"largest request 8", b"grown 0",
    b"block is the largest yes", b"shrunk 0", b"coprocessor reported yes", b"stack room yes", b"!",
    b"date plausible yes", b"time plausible yes",
    b"mode 3 80 0", b"last row 24", b"cursor 5 7", b"cursor word 6 3",
    b"key waiting yes", b"key 97 30", b"key waiting after no",
]


class Seam(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        case = Case("seam", program="SEAMCHK", drives={"C": {"WORK/DATA.TXT": b"hello world"}}, cwd="\\WORK",
                    keys=["1E61"], environment={"SEAMVAR": "xyz"}, save_screen=True)
        cls.result = dos_harness.run([case], extra_programs=["SEAMCHK"])["seam"]
        # CRITERR stays resident: a DOSBox start of its own.
        critical = Case("critical", program="SEAMCHK critical", before=["Y:\\CRITERR A"])
        cls.critical = dos_harness.run([critical], extra_programs=["SEAMCHK", "CRITERR"])["critical"]

    def test_each_operation_answers_as_the_machine_does(self):
        self.assertEqual(self.result.stdout.split(b"\r\n")[:-1], EXPECTED)
        self.assertEqual(self.result.status, "0")

    def test_cells_go_into_video_memory_with_their_attribute(self):
        screen = self.result.screen
        self.assertEqual(screen.text_row(2)[10:14], b"SEAM")
        self.assertEqual(screen.attribute_row(2)[9:15], b"\x07\x1e\x1e\x1e\x1e\x07")

    def test_a_critical_error_abandons_the_call_and_becomes_its_answer(self):
        # A disk read (AH bit 7 clear) on a block device, code 2: not ready.
        self.assertEqual(self.critical.stdout, b"critical error 56 0 2\r\nthen drive C\r\nthen missing file error 2\r\n")
        self.assertEqual(self.critical.status, "0")


if __name__ == "__main__":
    dos_harness.main()
