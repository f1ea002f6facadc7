"""Long host names reached through their 8.3 aliases, end to end: trund
measures and archives the file an alias names, the archive's entry
carries the DOS name and, in its comment, the host name, del removes that file and no other, and the
interpreter's dir shows the aliases; a name mapped in TRUND_NAMES keeps
naming its host file whatever comes and goes beside it."""

import os
import subprocess
import zipfile

import harness
from archive_run import CONTENT, ArchiveRun, echo
from harness import entry_bytes, run_trund, unzip

def entry_comment(archive, name):
    """The entry's comment: the host file it came from, below its drive."""
    with zipfile.ZipFile(archive) as z:
        return z.getinfo(name).comment


NAMES = {"application.log": b"the first\r\n" * 40, "applications.log": b"the second\r\n" * 40}


class ShortNames(ArchiveRun):
    def setUp(self):
        super().setUp()
        self.logs = self.ws.dir("c/logs")
        for name, content in NAMES.items():
            (self.logs / name).write_bytes(content)

    def test_the_report_measures_the_file_the_alias_names(self):
        self.config(b"C:\\LOGS\\APPLIC~2.LOG", limit=b"5000")
        status, out = run_trund(self.work, drives=self.drives)
        size = str(len(NAMES["applications.log"])).encode()
        self.assertEqual((status, out), (0, b"\r\nCheck  " + size + b"  against  5000 \r\n"))

    def test_archived_under_the_dos_name_and_only_that_file_deleted(self):
        self.config(b"C:\\LOGS\\APPLIC~1.LOG")
        status, out = self.run_here()
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(echo(b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\APPLIC~1.LOG") + b"Adding: APPLIC~1.LOG"),
                        out)
        archive = self.arc / "060905.ZIP"
        self.assertEqual(unzip("-Z1", archive).stdout.splitlines(), [b"APPLIC~1.LOG"])
        self.assertEqual(entry_bytes(archive, "APPLIC~1.LOG"), NAMES["application.log"])
        self.assertEqual(entry_comment(archive, "APPLIC~1.LOG"), b"logs/application.log")
        self.assertEqual(sorted(os.listdir(self.logs)), ["applications.log"])

    def test_a_long_name_without_its_alias_is_not_found(self):
        for written in (b"C:\\LOGS\\APPLICATION.LOG", b"C:\\LOGS\\APPLIC~3.LOG", b"C:\\LOGS\\APPLIC~0.LOG"):
            with self.subTest(written):
                self.config(written, limit=b"5000")
                self.assertEqual(run_trund(self.work, drives=self.drives),
                                 (0, b"\r\nError, " + written + b" not found!\r\n\r\nPress any key to continue... "))

    def test_dir_lists_the_aliases_beside_the_host_names(self):
        (self.logs / "CALLS.LOG").write_bytes(CONTENT)
        self.ws.dir("c/logs/long directory")
        done = subprocess.run([str(harness.program("command")), "/C dir C:\\logs"], cwd=self.work,
                              env=harness.trund_environment(self.drives), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30, check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.decode().splitlines()
        self.assertEqual(lines[0], " Directory of C:\\LOGS")
        rows = [line.split(None, 2) for line in lines[2:6]]
        self.assertEqual(rows, [["CALLS.LOG", str(len(CONTENT)), "CALLS.LOG"],
                                ["APPLIC~1.LOG", str(len(NAMES["application.log"])), "application.log"],
                                ["APPLIC~2.LOG", str(len(NAMES["applications.log"])), "applications.log"],
                                ["LONGDI~1", "<DIR>", "long directory"]])
        self.assertEqual(lines[6].split(), ["4", "entries"])
        self.assertIn("TRUND_NAMES", " ".join(lines[7:]), "the aliases' limit is said where they are shown")

    def dir_rows(self, directory, env):
        done = subprocess.run([str(harness.program("command")), "/C dir " + directory], cwd=self.work,
                              env=env, capture_output=True, timeout=30, check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.decode().splitlines()
        count = next(i for i, line in enumerate(lines) if line.strip().endswith(("entry", "entries")))
        return [line.split(None, 2) for line in lines[2:count]], lines[count + 1:]

    def test_a_mapped_name_keeps_naming_its_file_as_others_come_and_go(self):
        myapp = self.ws.dir("c/myapp")
        server = myapp / "application-server.log"
        server.write_bytes(CONTENT)
        extra = {"TRUND_NAMES": "C:\\MYAPP\\SERVER.LOG=application-server.log"}
        env = harness.trund_environment(self.drives, extra)
        self.assertEqual(self.dir_rows("C:\\MYAPP", env), ([["SERVER.LOG", str(len(CONTENT)), server.name]], []))
        # Beside it: a long name that takes APPLIC~1 (before it in byte
        # order), and an entry with the mapped name's own spelling.
        (myapp / "application-audit.log").write_bytes(b"audit\r\n")
        (myapp / "server.log").write_bytes(b"not this one")
        self.config(b"C:\\MYAPP\\SERVER.LOG")
        status, out = self.run_here(env_extra=extra)
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(echo(b"pkzip -a D:\\ARC\\060905 C:\\MYAPP\\SERVER.LOG")), out)
        self.assertEqual(entry_bytes(self.arc / "060905.ZIP", "SERVER.LOG"), CONTENT)
        self.assertEqual(entry_comment(self.arc / "060905.ZIP", "SERVER.LOG"), b"myapp/application-server.log")
        self.assertEqual(sorted(os.listdir(myapp)), ["application-audit.log", "server.log"])
        # Made again, it is the file the name measures; the entry spelled
        # like the mapped name has no DOS name while the mapping holds.
        server.write_bytes(b"x" * 7)
        self.config(b"C:\\MYAPP\\SERVER.LOG", limit=b"5000")
        self.assertEqual(run_trund(self.work, drives=self.drives, env_extra=extra),
                         (0, b"\r\nCheck  7  against  5000 \r\n"))
        rows, note = self.dir_rows("C:\\MYAPP", env)
        self.assertEqual(rows, [["APPLIC~1.LOG", "7", "application-audit.log"], ["SERVER.LOG", "7", server.name],
                                ["12", "server.log"]])
        self.assertIn("TRUND_NAMES", " ".join(note))

    def test_a_mapped_name_whose_file_is_gone_names_nothing_else(self):
        (self.logs / "server.log").write_bytes(b"not this one")
        self.config(b"C:\\LOGS\\SERVER.LOG", limit=b"5000")
        self.assertEqual(run_trund(self.work, drives=self.drives,
                                   env_extra={"TRUND_NAMES": "C:\\LOGS\\SERVER.LOG=application-server.log"}),
                         (0, b"\r\nError, C:\\LOGS\\SERVER.LOG not found!\r\n\r\nPress any key to continue... "))


if __name__ == "__main__":
    harness.main()
