"""What the tests of the archive outcome share: a workspace with drives C:
and D:, trund run in C:\\WORK with a set clock, and checks of what became
of the watched file."""

import os
import unittest

from harness import Workspace, archive_is_sound, clock_at, entry_bytes, run_trund, unzip

AT = "1996-06-14 09:05:30"  # the stamp is 060905
CONTENT = b"".join(b"06-14-1996 09:05:%02d CALL %07d\r\n" % (n % 60, n) for n in range(2000)) + \
    bytes(range(256)) + b"\x1a after Ctrl-Z"


def echo(command):
    """What trund writes before the archiver runs: an empty line and the
    archive command."""
    return b"\r\n" + command + b"\r\n"


def target_failure(name):
    return b"\r\nError, " + name + b" not found!\r\n\r\nPress any key to continue... "


class ArchiveRun(unittest.TestCase):
    """C: and D: are directories of a workspace; trund runs in C:\\WORK."""

    def setUp(self):
        self.ws = Workspace()
        self.addCleanup(self.ws.close)
        self.c = self.ws.dir("c")
        self.d = self.ws.dir("d")
        self.work = self.ws.dir("c/work")
        self.arc = self.ws.dir("d/ARC")
        self.drives = f"C={self.c};D={self.d}"

    def config(self, target, archive_dir=b"D:\\ARC", limit=b"100"):
        self.ws.write("c/work/trund.cfg", limit + b"\r\n" + target + b"\r\n" + archive_dir + b"\r\n")

    def watched(self, relative=b"LOGS/CALLS.LOG", content=CONTENT):
        path = os.path.join(os.fsencode(self.c), relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def run_here(self, at=AT, env_extra=None, drives=None, cwd=None, stdout=None):
        env = dict(clock_at(at), **(env_extra or {}))
        return run_trund(cwd or self.work, drives=drives or self.drives, env_extra=env, stdout=stdout)

    def assert_archived_and_deleted(self, path, archive, entry, content=CONTENT):
        self.assertFalse(os.path.exists(path), "the watched file is deleted")
        listing = unzip("-l", archive)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        self.assertIn(entry, listing.stdout)
        self.assertEqual(entry_bytes(archive, entry), content)
        self.assertTrue(archive_is_sound(archive))

    def assert_kept(self, path, content=CONTENT):
        with open(path, "rb") as f:
            self.assertEqual(f.read(), content, "the watched file is kept as it was")

    def archived_entries(self):
        """Every entry of every archive below D:\\ARC: {(archive, entry): bytes}."""
        entries = {}
        for name in sorted(os.listdir(self.arc)):
            if name.upper().endswith(".ZIP"):
                archive = self.arc / name
                for entry in unzip("-Z1", archive).stdout.splitlines():
                    entries[(name, entry)] = entry_bytes(archive, entry)
        return entries

    def assert_kept_or_archived(self, path, content=CONTENT):
        """The watched file is kept as it was, or it is gone and whole in an
        archive; every archive that exists opens."""
        if os.path.exists(path):
            self.assert_kept(path, content)
        else:
            self.assertIn(content, self.archived_entries().values(), "the file is gone but not archived")
        self.assert_every_archive_sound()

    def assert_every_archive_sound(self):
        for dirpath, _, files in os.walk(self.ws.root):
            for f in files:
                if f.upper().endswith(".ZIP"):
                    self.assertTrue(archive_is_sound(os.path.join(dirpath, f)), f)
