"""The archive benchmark (bench/pkzip_vs_zip.py) still runs: on tiny logs,
one round, reporting only, it prints every figure and leaves a sound
archive."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import harness
from harness import archive_is_sound

BENCHMARK = Path(__file__).resolve().parents[2] / "bench" / "pkzip_vs_zip.py"


class ArchiveBenchmark(unittest.TestCase):
    def test_runs_on_tiny_logs(self):
        with tempfile.TemporaryDirectory(prefix="trund-bench-") as work:
            done = subprocess.run([sys.executable, str(BENCHMARK), "--build", str(harness.BUILD),
                                   "--sizes-mib", "0.01,0.1", "--processors", "1,all", "--runs", "1",
                                   "--work", work, "--no-targets"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120,
                                  check=False)
            self.assertEqual(done.returncode, 0, done.stderr)
            for figure in ("pkzip/zip time", "pkzip/floor", "peak", "time per MiB", "fitted"):
                self.assertIn(figure, done.stdout)
            self.assertTrue(archive_is_sound(Path(work) / "STANDIN.ZIP"))


if __name__ == "__main__":
    harness.main()
