"""The installed tree: `cmake --install` puts trund, its interpreter, its
archiver and its manual page under the prefix, and the installed trund
finds the installed interpreter and archiver on its own."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from installed_tree import assert_archives_with_its_own_stand_ins

INSTALLED = ["bin/trund", "libexec/trund/command", "libexec/trund/pkzip", "share/man/man1/trund.1",
             "share/doc/trund/examples/trund@.service", "share/doc/trund/examples/trund@.timer",
             "share/doc/trund/examples/trund.crontab"]
EXAMPLES = "share/doc/trund/examples"


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._prefix = tempfile.TemporaryDirectory(prefix="trund-prefix-")
        cls.prefix = Path(cls._prefix.name)
        cls.install = subprocess.run(["cmake", "--install", str(harness.BUILD), "--prefix", str(cls.prefix)],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)

    @classmethod
    def tearDownClass(cls):
        cls._prefix.cleanup()

    def test_the_files_under_the_prefix(self):
        self.assertEqual(self.install.returncode, 0, self.install.stderr)
        for relative in INSTALLED:
            with self.subTest(relative):
                self.assertTrue((self.prefix / relative).is_file())
        for program in INSTALLED[:3]:
            self.assertTrue((self.prefix / program).stat().st_mode & stat.S_IXUSR, program)

    def test_installed_trund_archives_with_the_installed_stand_ins(self):
        self.assertEqual(self.install.returncode, 0, self.install.stderr)
        assert_archives_with_its_own_stand_ins(self, self.prefix / "bin/trund")

    def test_the_examples_name_the_installed_trund_and_keep_standard_error(self):
        self.assertEqual(self.install.returncode, 0, self.install.stderr)
        trund = self.prefix / "bin/trund"
        unit = (self.prefix / EXAMPLES / "trund@.service").read_text()
        self.assertIn(f"ExecStart={trund}\n", unit)
        # The journal by default; a missing environment file stops the start.
        self.assertIn("\nStandardOutput=journal\nStandardError=inherit\n", unit)
        self.assertIn("\nEnvironmentFile=/etc/trund/%i.env\n", unit)
        cron_lines = [line for line in (self.prefix / EXAMPLES / "trund.crontab").read_text().splitlines()
                      if not line.startswith("#")]
        self.assertEqual(len(cron_lines), 2, cron_lines)
        self.assertRegex(cron_lines[0], r"^\*/10 \* \* \* \* +cd /srv/calls && TRUND_DRIVES='C=/;D=/var/archive' " +
                         str(trund) + r" </dev/null >>/var/log/trund.log 2>&1$")
        self.assertRegex(cron_lines[1], r" find /var/archive -name '\*\.ZIP' -mtime \+30 -delete$")

    @unittest.skipUnless(shutil.which("systemd-analyze"), "systemd-analyze is not installed")
    def test_systemd_accepts_the_units(self):
        self.assertEqual(self.install.returncode, 0, self.install.stderr)
        units = [self.prefix / EXAMPLES / name for name in ("trund@.service", "trund@.timer")]
        done = subprocess.run(["systemd-analyze", "verify", "--man=no"] + [str(u) for u in units],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, b"", "systemd-analyze warns about the units")

    @unittest.skipUnless(shutil.which("man"), "man is not installed")
    def test_the_manual_page_renders(self):
        self.assertEqual(self.install.returncode, 0, self.install.stderr)
        env = dict(os.environ, MANPAGER="cat", MANWIDTH="80", LC_ALL="C.UTF-8")
        done = subprocess.run(["man", "--warnings", "-l", str(self.prefix / "share/man/man1/trund.1")], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, b"", "groff warns about the page")
        self.assertIn(b"trund - keep one file from growing past a size limit", done.stdout)


if __name__ == "__main__":
    harness.main()
