"""The archive outcome of the built program with the real interpreter and
archiver: the watched file ends up byte for byte in a ZIP archive named
after the clock and is then deleted, or, whenever the archive could not
take it, stays where it was."""

import os
import shutil
import subprocess
import unittest

import harness
from archive_run import CONTENT, ArchiveRun, echo, target_failure
from harness import archive_is_sound, entry_bytes, snapshot


class Archived(ArchiveRun):
    def test_archived_byte_for_byte_then_deleted(self):
        path = self.watched()
        self.config(b"C:\\LOGS\\CALLS.LOG")
        status, out = self.run_here()
        self.assertEqual(status, 0)
        shown = echo(b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG")
        self.assertEqual(out[:len(shown)], shown)
        self.assertRegex(out[len(shown):], rb"^Adding: CALLS\.LOG \.\.\. deflated [0-9]+%\n$")
        self.assert_archived_and_deleted(path, self.arc / "060905.ZIP", b"CALLS.LOG")
        self.assertEqual(os.listdir(self.arc), ["060905.ZIP"])

    def test_a_second_run_in_the_same_minute_keeps_both_copies(self):
        self.config(b"C:\\LOGS\\CALLS.LOG")
        first, second = CONTENT, b"the second run\r\n" * 50
        for content in (first, second):
            self.watched(content=content)
            self.assertEqual(self.run_here()[0], 0)
        archive = self.arc / "060905.ZIP"
        self.assertEqual(entry_bytes(archive, "CALLS.LOG"), first)
        self.assertEqual(entry_bytes(archive, "CALLS~1.LOG"), second)
        self.assertTrue(archive_is_sound(archive))

    def test_names_with_high_bytes_and_separators(self):
        os.mkdir(os.path.join(os.fsencode(self.d), b"ARC\xe9"))
        cases = [
            # (archive_dir, archive's host directory, target, host name of the file, entry)
            (b"D:\\ARC/", b"ARC", b"C:\\LOGS\\CALLS.LOG", b"LOGS/CALLS.LOG", b"CALLS.LOG"),
            (b"d:\\arc\\", b"ARC", b"C:/LOGS/CALLS.LOG", b"LOGS/CALLS.LOG", b"CALLS.LOG"),
            (b"D:\\ARC\xe9", b"ARC\xe9", b"C:\\LOGS\\CALLS.LOG", b"LOGS/CALLS.LOG", b"CALLS.LOG"),
            (b"D:\\ARC", b"ARC", b"C:\\LOGS\\\xe9T\xff\x80.LOG", b"LOGS/\xe9T\xff\x80.LOG", b"\xe9T\xff\x80.LOG"),
        ]
        for archive_dir, host_dir, target, host_name, entry in cases:
            with self.subTest(archive_dir=archive_dir, target=target):
                path = self.watched(host_name)
                self.config(target, archive_dir)
                status, out = self.run_here()
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(echo(b"pkzip -a " + archive_dir.rstrip(b"\\") + b"\\060905 " + target)),
                                out)
                archive = os.path.join(os.fsencode(self.d), host_dir, b"060905.ZIP")
                self.assert_archived_and_deleted(path, archive, entry)
                os.unlink(archive)

    def test_no87_text_comes_first(self):
        path = self.watched()
        self.config(b"C:\\LOGS\\CALLS.LOG")
        status, out = self.run_here(env_extra={"NO87": "hello"})
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(b"hello\r\n" + echo(b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG")), out)
        self.assert_archived_and_deleted(path, self.arc / "060905.ZIP", b"CALLS.LOG")


class Kept(ArchiveRun):
    def test_archive_directory_missing_or_not_a_directory(self):
        path = self.watched()
        self.ws.write("d/PLAIN.TXT", b"a file")
        for archive_dir in [b"D:\\NOWHERE", b"D:\\PLAIN.TXT", b"Q:\\ARC"]:
            with self.subTest(archive_dir):
                self.config(b"C:\\LOGS\\CALLS.LOG", archive_dir)
                status, out = self.run_here()
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(echo(b"pkzip -a " + archive_dir + b"\\060905 C:\\LOGS\\CALLS.LOG")))
                self.assert_kept(path)
                self.assertEqual(os.listdir(self.arc), [])

    def test_blanks_split_the_command_and_nothing_is_deleted(self):
        # The interpreter splits at blanks, so the archiver is given other
        # names than the one meant, and del more than one name.
        self.ws.dir("d/MY ARC")
        cases = [(b"C:\\LOGS\\CALLS.LOG", b"D:\\MY ARC", b"LOGS/CALLS.LOG"),
                 (b"C:\\LOGS\\CALLS.LOG", b"D:\\ARC C:\\LOGS\\OTHER.LOG", b"LOGS/CALLS.LOG"),
                 (b"C:\\LOGS\\A B.LOG", b"D:\\ARC", b"LOGS/A B.LOG")]
        other = self.watched(b"LOGS/OTHER.LOG", b"another file")
        for target, archive_dir, host_name in cases:
            with self.subTest(target=target, archive_dir=archive_dir):
                path = self.watched(host_name)
                self.config(target, archive_dir)
                before = snapshot(self.c)
                status, _ = self.run_here()
                self.assertEqual(status, 0)
                self.assertEqual(snapshot(self.c), before, "nothing below C: changed")
                self.assert_kept(path)
                self.assert_kept(other, b"another file")
                self.assert_every_archive_sound()

    def test_shell_metacharacters_in_the_name_have_no_effect(self):
        # A shell given these command lines would create Y, Q or Z, or
        # expand $HOME; here each name is one word, archived and deleted.
        # (${IFS} stands in for a blank, at which the interpreter splits.)
        cases = [
            # (target, its file on the host, its entry in the archive)
            (b"C:\\LOGS\\A$(touch${IFS}Y)", b"LOGS/A$(TOUCH.${I", b"A$(TOUCH.${I"),
            (b"C:\\LOGS\\A`touch${IFS}Q`", b"LOGS/A`TOUCH$.{IF", b"A`TOUCH$.{IF"),
            (b"C:\\LOGS\\X&touch${IFS}Z", b"LOGS/X&TOUCH$.{IF", b"X&TOUCH$.{IF"),
            (b"C:\\A$(id)\\`id`&$HOME", b"A$(ID)/`ID`&$HO.ME", b"`ID`&$HO.ME"),
        ]
        for target, host_name, entry in cases:
            with self.subTest(target):
                path = self.watched(host_name)
                self.config(target)
                before = snapshot(self.ws.root)
                status, out = self.run_here()
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(echo(b"pkzip -a D:\\ARC\\060905 " + target)), out)
                archive = self.arc / "060905.ZIP"
                self.assert_archived_and_deleted(path, archive, entry)
                os.unlink(archive)
                self.assertEqual(snapshot(self.ws.root), {k: v for k, v in before.items() if k != os.fsdecode(path)},
                                 "nothing but the watched file changed")
        # A ";" cannot be in a DOS file name: no command runs at all.
        path = self.watched()
        target = b"C:\\LOGS\\CALLS.LOG;touch Y"
        self.config(target)
        before = snapshot(self.ws.root)
        self.assertEqual(self.run_here(), (0, target_failure(target)))
        self.assertEqual(snapshot(self.ws.root), before)


class CommandLength(ArchiveRun):
    """At most 124 bytes can be run. The archive command is 16 bytes longer
    than the archive directory ("D:\\ARC\\", 7 bytes) and the target
    together."""

    def long_target(self, length):
        """A name of `length` bytes, in 8.3 components, and its host path."""
        directories = [b"D%07d" % n for n in range(10)]
        last = b"C" * (length - 97) + b".LOG"
        target = b"C:\\" + b"\\".join(directories + [last])
        self.assertEqual(len(target), length)
        return target, self.watched(b"/".join(directories + [last]))

    def test_108_bytes_together_are_run(self):
        target, path = self.long_target(101)
        self.config(target)
        status, out = self.run_here()
        self.assertEqual(status, 0)
        command = b"pkzip -a D:\\ARC\\060905 " + target
        self.assertEqual(len(command), 124)
        self.assertTrue(out.startswith(echo(command)), out)
        self.assert_archived_and_deleted(path, self.arc / "060905.ZIP", b"CCCC.LOG")

    def test_109_bytes_together_are_refused_before_anything_runs(self):
        target, path = self.long_target(102)
        self.config(target)
        status, out = self.run_here()
        self.assertEqual(status, 0)
        # The name is longer than a line: the fit rule puts it and the
        # rest of the message on lines of their own.
        self.assertEqual(out, echo(b"pkzip -a D:\\ARC\\060905 " + target) + b"\r\nError, \r\n" + target
                         + b"\r\n not found!\r\n\r\nPress any key to continue... ")
        self.assert_kept(path)
        self.assertEqual(os.listdir(self.arc), [])


class Interpreter(ArchiveRun):
    def test_comspec_as_a_dos_path_and_as_a_host_path(self):
        tools = self.ws.dir("c/TOOLS")
        shutil.copy(harness.program("command"), tools / "COMMAND.COM")
        shutil.copy(harness.program("pkzip"), tools / "PKZIP")
        path = self.watched()
        self.config(b"C:\\LOGS\\CALLS.LOG")
        # The copy finds the archiver beside itself.
        self.assertEqual(self.run_here(env_extra={"COMSPEC": "C:\\TOOLS\\COMMAND.COM", "PATH": "/usr/bin:/bin"})[0], 0)
        self.assert_archived_and_deleted(path, self.arc / "060905.ZIP", b"CALLS.LOG")
        os.unlink(self.arc / "060905.ZIP")

        # A host path needs C: to be the root: trund runs outside the other
        # drives, so C: is its current drive.
        path = self.watched()
        outside = self.ws.dir("outside")
        self.ws.write("outside/trund.cfg", b"100\r\nD:\\LOGS\\CALLS.LOG\r\nE:\\ARC\r\n")
        status, out = self.run_here(env_extra={"COMSPEC": str(harness.program("command"))},
                                    drives=f"C=/;D={self.c};E={self.d}", cwd=outside)
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(echo(b"pkzip -a E:\\ARC\\060905 D:\\LOGS\\CALLS.LOG")), out)
        self.assert_archived_and_deleted(path, self.arc / "060905.ZIP", b"CALLS.LOG")

    def test_an_interpreter_that_cannot_be_started_keeps_the_file(self):
        self.ws.dir("c/TOOLS/ADIR")
        self.ws.write("c/TOOLS/PLAIN", b"not a program\n").chmod(0o755)
        self.ws.write("c/TOOLS/NOEXEC", b"#!/bin/sh\nexit 0\n").chmod(0o644)
        path = self.watched()
        self.config(b"C:\\LOGS\\CALLS.LOG")
        for comspec in [str(self.c / "NO" / "COMMAND"), "C:\\TOOLS\\MISSING", "C:\\TOOLS\\ADIR",
                        "C:\\TOOLS\\PLAIN", "C:\\TOOLS\\NOEXEC", "C:\\TOOLS\\PLAIN\\X", "NUL"]:
            with self.subTest(comspec):
                status, out = self.run_here(env_extra={"COMSPEC": comspec})
                self.assertEqual(status, 0)
                self.assertEqual(out, echo(b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG")
                                 + target_failure(b"C:\\LOGS\\CALLS.LOG"))
                self.assert_kept(path)
                self.assertEqual(os.listdir(self.arc), [])


class OwnFileSystem(ArchiveRun):
    """The archive directory on a small file system mounted for the test
    (tests run as root: a read-only mount is read-only for root as well)."""

    def mount_archive_directory(self, options):
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(self.arc)],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        if done.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + done.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["umount", str(self.arc)], check=False)

    def run_and_expect_kept(self, content):
        path = self.watched(content=content)
        self.config(b"C:\\LOGS\\CALLS.LOG")
        status, out = self.run_here()
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(echo(b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG")), out)
        self.assert_kept(path, content)
        self.assertEqual(os.listdir(self.arc), [])

    def test_read_only_archive_directory(self):
        self.mount_archive_directory("size=1m")
        remount = subprocess.run(["mount", "-o", "remount,ro", str(self.arc)], check=False)
        self.assertEqual(remount.returncode, 0)
        self.run_and_expect_kept(CONTENT)

    def test_full_disk(self):
        self.mount_archive_directory("size=64k")
        self.run_and_expect_kept(os.urandom(1024 * 1024))


if __name__ == "__main__":
    harness.main()
