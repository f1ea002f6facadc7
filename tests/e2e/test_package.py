"""The Debian package: cpack makes trund_VERSION_ARCH.deb from the build
tree, with the dependencies dpkg-shlibdeps finds, the manual page, the
stand-ins under /usr/libexec/trund and the examples under
/usr/share/doc/trund/examples; unpacked into a temporary root, its trund
runs an archive outcome with its own stand-ins."""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from installed_tree import assert_archives_with_its_own_stand_ins

PACKAGED = ["usr/bin/trund", "usr/libexec/trund/command", "usr/libexec/trund/pkzip", "usr/share/man/man1/trund.1.gz",
            "usr/share/doc/trund/copyright", "usr/share/doc/trund/changelog.gz",
            "usr/share/doc/trund/examples/trund@.service", "usr/share/doc/trund/examples/trund@.timer",
            "usr/share/doc/trund/examples/trund.crontab"]


def run(*command):
    return subprocess.run([os.fspath(c) for c in command], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=False, timeout=120)


@unittest.skipUnless(shutil.which("cpack") and shutil.which("dpkg-deb") and shutil.which("dpkg-shlibdeps"),
                     "cpack, dpkg-deb or dpkg-shlibdeps (dpkg-dev) is not installed")
class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="trund-package-")
        cls.dir = Path(cls._dir.name)
        cls.made = run("cpack", "-G", "DEB", "--config", harness.BUILD / "CPackConfig.cmake", "-B", cls.dir)
        cls.packages = glob.glob(os.fspath(cls.dir / "*.deb"))
        cls.root = cls.dir / "root"
        if len(cls.packages) == 1:
            run("dpkg-deb", "-x", cls.packages[0], cls.root)

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def setUp(self):
        self.assertEqual(self.made.returncode, 0, self.made.stderr)
        self.assertEqual(len(self.packages), 1, self.packages)

    def field(self, name):
        return run("dpkg-deb", "-f", self.packages[0], name).stdout.decode().strip()

    def test_name_dependencies_and_files(self):
        architecture = run("dpkg", "--print-architecture").stdout.decode().strip()
        self.assertEqual(os.path.basename(self.packages[0]), f"trund_{self.field('Version')}_{architecture}.deb")
        self.assertIn("libzip", self.field("Depends"), "the archiver's library is a dependency")
        for relative in PACKAGED:
            with self.subTest(relative):
                self.assertTrue((self.root / relative).is_file())
        unit = (self.root / "usr/share/doc/trund/examples/trund@.service").read_text()
        self.assertIn("ExecStart=/usr/bin/trund\n", unit)
        self.assertIn(" /usr/bin/trund </dev/null >>/var/log/trund.log 2>&1",
                      (self.root / "usr/share/doc/trund/examples/trund.crontab").read_text())

    def test_the_unpacked_trund_archives_with_its_own_stand_ins(self):
        assert_archives_with_its_own_stand_ins(self, self.root / "usr/bin/trund")

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_finds_nothing_but_the_test_builds_flags(self):
        done = run("lintian", "-I", "--fail-on", "error", self.packages[0])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        # The tests' build has no Debian hardening flags; scripts/build-deb.sh
        # gives them. Every other hint (modes, sections, overrides) counts.
        hints = [line for line in done.stdout.decode().splitlines()
                 if line[:3] in ("E: ", "W: ", "I: ") and ": hardening-" not in line]
        self.assertEqual(hints, [])


if __name__ == "__main__":
    harness.main()
