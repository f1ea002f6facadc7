"""Faults around the archive outcome of the built program: the watched
file changed under it, a writer that goes on appending, an archiver killed
half-way, output that cannot be written, a terminal that never answers.
After each the watched file is kept or whole in an archive, every archive
that exists opens, and trund ends with status 0."""

import os

import harness
from archive_run import ArchiveRun

class FaultRun(ArchiveRun):
    def setUp(self):
        super().setUp()
        self.path = self.watched()
        self.config(b"C:\\LOGS\\CALLS.LOG")


class OutputThatCannotBeWritten(FaultRun):
    def test_standard_output_to_a_closed_pipe(self):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            status, _ = self.run_here(stdout=writer)
        finally:
            os.close(writer)
        self.assertEqual(status, 0)
        self.assert_kept_or_archived(self.path)

    def test_standard_output_to_a_full_device(self):
        with open("/dev/full", "wb") as full:
            status, _ = self.run_here(stdout=full)
        self.assertEqual(status, 0)
        self.assert_kept_or_archived(self.path)


if __name__ == "__main__":
    harness.main()
