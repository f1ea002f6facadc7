"""TRUND.EXE's fatal report under DOSBox: every byte through function 06h,
with standard output redirected, no return prompt. The failure is the last
resort of the heap: one paragraph below the least memory for the report,
the heap cannot give a block that is not a text, and the program ends with
the fatal report of 14 (see docs/dos.md)."""

import unittest

import dos_harness
from dosbox_session import Case
from measure_memory import FILES, least_report_paragraphs, load_paragraphs

REPORT = b"Out of string space in line No line number in module TRUND    at address 0001:0050"


# The report step has cleared the screen and begun its first line when the
# heap runs out.
class FatalReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        load = load_paragraphs(dos_harness.program("TRUND"))
        free = least_report_paragraphs(load, load + 1024) - 1
        cls.results = dos_harness.run([Case("redirected", drives=FILES, cwd="\\WORK", before=[f"Y:\\MEMHOLD {free} > NUL"])], extra_programs=["MEMHOLD"])

    def test_redirected_the_report_goes_into_the_file_without_a_prompt(self):
        result = self.results["redirected"]
        self.assertEqual((result.status, result.stdout), ("0", b"\r\n\r\n" + REPORT + b"\r\n"))


if __name__ == "__main__":
    dos_harness.main()
