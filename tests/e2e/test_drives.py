"""The drive map of the built program: the current drive and directory
from the working directory, malformed entries, the default map, and host
files that are not disk files."""

import os
import unittest

import harness
from harness import Workspace, run_trund

CONFIG_FAILURE = (b"\r\nError, invalid configuration file or file not found!\r\n"
                  b"\r\nPress any key to continue... ")


def report(size, limit):
    return b"\r\nCheck  " + size + b"  against  " + limit + b" \r\n"


def config(target):
    return b"100\r\n" + target + b"\r\nD:\\ARC\r\n"


class Drives(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.ws.write("c/Work/Here.txt", b"h" * 5)
        self.ws.write("c/Work/trund.cfg", config(b"HERE.TXT"))
        self.work = self.ws.root / "c" / "Work"

    def tearDown(self):
        self.ws.close()

    def test_the_working_directory_gives_the_current_drive_and_directory(self):
        c = self.ws.root / "c"
        for drives in [f"C={c}", f"c={c}/", f"C=/;D={c}", f"D={c};C={c}/Work/.."]:
            with self.subTest(drives):
                self.assertEqual(run_trund(self.work, drives=drives), (0, report(b"5", b"100")))

    def test_the_deepest_mapped_directory_is_the_current_drive(self):
        # D is the working directory itself: "HERE.TXT" is D:\HERE.TXT,
        # and C:\WORK\HERE.TXT is the same file through the outer drive.
        self.ws.write("c/Work/trund.cfg", config(b"C:\\WORK\\HERE.TXT"))
        drives = f"C={self.ws.root / 'c'};D={self.work}"
        self.assertEqual(run_trund(self.work, drives=drives), (0, report(b"5", b"100")))
        self.ws.write("c/Work/trund.cfg", config(b"D:\\HERE.TXT"))
        self.assertEqual(run_trund(self.work, drives=drives), (0, report(b"5", b"100")))

    def test_malformed_entries_are_ignored(self):
        c = self.ws.root / "c"
        self.assertEqual(run_trund(self.work, drives=f"junk;C:/x;;D=relative;C={c};"),
                         (0, report(b"5", b"100")))

    def test_no_drive_holding_the_working_directory_or_none_at_all_fails_the_configuration(self):
        elsewhere = self.ws.dir("elsewhere")
        for drives in [f"C={elsewhere}", "C:/x;junk", f"C={self.ws.root / 'missing'}"]:
            with self.subTest(drives):
                self.assertEqual(run_trund(self.work, drives=drives), (0, CONFIG_FAILURE))

    def test_unset_map_is_the_host_root_on_c(self):
        # Long host names are reached through the current directory.
        self.assertEqual(run_trund(self.work, drives=None), (0, report(b"5", b"100")))

    def test_a_fifo_measures_one_byte_without_waiting_for_a_writer(self):
        os.mkfifo(self.work / "pipe")
        self.ws.write("c/Work/trund.cfg", config(b"PIPE"))
        self.assertEqual(run_trund(self.work, drives=f"C={self.ws.root / 'c'}", timeout=10),
                         (0, report(b"1", b"100")))

    def test_devices_without_host_hardware_are_a_target_failure(self):
        for name in [b"AUX", b"PRN.LOG", b"COM1", b"LPT1", b"CLOCK$", b"LPT1:", b"PIPE:"]:
            with self.subTest(name):
                self.ws.write("c/Work/trund.cfg", config(name))
                status, out = run_trund(self.work, drives=f"C={self.ws.root / 'c'}")
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(b"\r\nError, " + name + b" not found!"), out)


if __name__ == "__main__":
    harness.main()
