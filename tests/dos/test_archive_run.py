"""The archive outcome of TRUND.EXE under DOSBox: the archiver's test
double PKZIP run through DOSBox's own COMMAND.COM, the file deleted by its
del, the screens, and the machine handed to the child and taken back:
VECSNAP notes the vector table, the Ctrl-Break setting and the free memory
before trund starts and after it ends, and the double notes what it found
while it ran."""

import re
import unittest

import dos_harness
from dosbox_session import Case
from measure_memory import load_paragraphs

LOG = b"x" * 500
CONFIG = b"100\r\nC:\\LOGS\\CALLS.LOG\r\nC:\\ARC\r\n"
ECHO = re.compile(rb"\r\npkzip -a C:\\ARC\\(\d{6}) C:\\LOGS\\CALLS\.LOG\r\n")
TARGET_FAILURE = b"\r\nError, C:\\LOGS\\CALLS.LOG not found!\r\n\r\nPress any key to continue... "
# The vectors the double reports; 23h and 24h are the interpreter's own.
SYSTEMS_FOR_THE_CHILD = ("00", "04", "1C")


def drive(with_archiver=True):
    files = {"TRUND.CFG": CONFIG, "LOGS/CALLS.LOG": LOG, "ARC/KEEP": b""}
    if with_archiver:
        files["PKZIP.EXE"] = dos_harness.program("PKZIP").read_bytes()
    return files


def trund(name, double=None, with_archiver=True, **options):
    environment = options.pop("environment", {})
    if double:
        environment["PKZIPDBL"] = double
    before = options.pop("before", []) + ["Y:\\VECSNAP C:\\BEFORE.TXT"]
    return Case(name, drives={"C": drive(with_archiver)}, environment=environment, before=before, **options)


def snapshot_after(name):
    return Case(name, program="VECSNAP C:\\AFTER.TXT")


def lines_of(data):
    return dict(line.split(" ", 1) if not line.startswith("vector") else (line[:9], line[10:])
                for line in data.decode("ascii").split("\r\n")[:-1])


class ArchiveRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cases = [
            trund("archive"), snapshot_after("after archive"),
            trund("on the screen", double="PRINT", stdin=None, redirect_stdout=False, save_screen=True),
            trund("archiver fails", double="LEVEL=3 NOWRITE"),
            trund("archiver fails after writing", double="LEVEL=3"),
            trund("archiver fails while adding", double="LEVEL=3 PARTIAL"),
            trund("no archiver", with_archiver=False),
            trund("break on", before=["Y:\\BREAKSET ON"]), snapshot_after("after break on"),
            # Last: the end of each case clears COMSPEC.
            trund("no interpreter", environment={"COMSPEC": "C:\\NONE.COM"}),
            trund("interpreter passes the level", double="LEVEL=3", environment={"COMSPEC": "C:\\PKZIP.EXE"}),
        ]
        cls.results = dos_harness.run(cases + [Case("break off", program="VECSNAP C:\\X.TXT", before=["Y:\\BREAKSET OFF"])],
                                      extra_programs=["VECSNAP", "BREAKSET"])
        # Resident children stay: a DOSBox start each.
        for name, double in (("resident", "RESIDENT"), ("holds memory", "HOLD=20000")):
            cls.results.update(dos_harness.run([trund(name, double=double), snapshot_after("after " + name)],
                                               extra_programs=["VECSNAP"]))

    def drive(self, name):
        return self.results[name].drives["C"]

    def machine(self, name, file):
        return lines_of(self.drive(name)[file])

    def test_the_file_is_archived_by_the_archiver_and_deleted_by_del(self):
        result = self.results["archive"]
        self.assertEqual(result.status, "0")
        echo = ECHO.fullmatch(result.stdout)
        self.assertIsNotNone(echo, result.stdout)
        self.assertEqual(dos_harness.archived(self.drive("archive")["ARC/" + echo.group(1).decode() + ".ZIP"], "CALLS.LOG"),
                         LOG)
        self.assertNotIn("LOGS/CALLS.LOG", self.drive("archive"))
        seen = self.machine("archive", "PKZIP.LOG")
        self.assertEqual(seen["tail"], f"35 [ -a C:\\ARC\\{echo.group(1).decode()} C:\\LOGS\\CALLS.LOG] CR")

    def test_the_child_gets_the_systems_vectors_setting_and_memory(self):
        before = self.machine("archive", "BEFORE.TXT")
        seen = self.machine("archive", "PKZIP.LOG")
        for number in SYSTEMS_FOR_THE_CHILD:
            self.assertEqual(seen["vector " + number], before["vector " + number], number)
        self.assertEqual(seen["break"], "off")
        self.assertEqual(self.machine("break on", "PKZIP.LOG")["break"], "on")
        # trund keeps what DOS loaded it into, the start of its heap with
        # the texts in use (512 paragraphs at most); the interpreter takes
        # up to 128.
        kept = load_paragraphs(dos_harness.program("TRUND")) + 512 + 128
        self.assertGreaterEqual(int(seen["memory"]), int(before["memory"]) - kept)

    def test_the_machine_after_trund_is_the_machine_before_it(self):
        for name in ("archive", "break on"):
            with self.subTest(name):
                self.assertEqual(self.machine("after " + name, "AFTER.TXT"), self.machine(name, "BEFORE.TXT"))

    def test_the_childs_output_shows_on_the_screen_and_trund_goes_on_below_it(self):
        screen = self.results["on the screen"].screen
        echo = ECHO.fullmatch(b"\r\n" + screen.text_row(1).rstrip() + b"\r\n")
        self.assertIsNotNone(echo, screen.text_row(1))
        self.assertEqual([row.rstrip() for row in screen.text()[2:5]],
                         [b"PKZIP double: adding the file", b"PKZIP double: done", b""])
        self.assertEqual((screen.cursor_row, screen.cursor_column), (4, 0))
        self.assertNotIn("LOGS/CALLS.LOG", self.drive("on the screen"))

    def test_a_failed_or_missing_archiver_keeps_the_file_though_the_interpreter_ends_with_0(self):
        # The interpreter ends with 0 whatever the archiver did; no archive
        # grew, so no delete follows.
        for name in ("archiver fails", "no archiver"):
            with self.subTest(name):
                self.assertTrue(ECHO.fullmatch(self.results[name].stdout.split(b"Illegal command")[0]) or
                                ECHO.fullmatch(self.results[name].stdout), self.results[name].stdout)
                self.assertEqual(self.results[name].status, "0")
                self.assertEqual(self.drive(name)["LOGS/CALLS.LOG"], LOG)
                self.assertEqual([path for path in self.drive(name) if path.startswith("ARC/")], ["ARC/KEEP"])

    def test_an_archiver_that_fails_after_storing_the_whole_file_is_followed_by_del(self):
        # The level that says the archiver failed is lost in the
        # interpreter; the archive holds the whole file, so del loses
        # nothing.
        result = self.results["archiver fails after writing"]
        echo = ECHO.fullmatch(result.stdout)
        self.assertIsNotNone(echo, result.stdout)
        archive = self.drive("archiver fails after writing")["ARC/" + echo.group(1).decode() + ".ZIP"]
        self.assertEqual(dos_harness.archived(archive, "CALLS.LOG"), LOG)
        self.assertNotIn("LOGS/CALLS.LOG", self.drive("archiver fails after writing"))

    def test_an_archiver_that_fails_while_adding_keeps_the_file(self):
        # The archive grew by an entry's header and half its data, without
        # a directory; the interpreter still ends with 0.
        result = self.results["archiver fails while adding"]
        echo = ECHO.fullmatch(result.stdout)
        self.assertIsNotNone(echo, result.stdout)
        self.assertEqual(result.status, "0")
        archive = self.drive("archiver fails while adding")["ARC/" + echo.group(1).decode() + ".ZIP"]
        self.assertEqual(len(archive), 30 + len("CALLS.LOG") + len(LOG) // 2)
        self.assertIsNone(dos_harness.archived(archive, "CALLS.LOG"))
        self.assertEqual(self.drive("archiver fails while adding")["LOGS/CALLS.LOG"], LOG)

    def test_an_interpreter_that_ends_with_the_archivers_level_keeps_the_file(self):
        # The double stands in for the interpreter: its level comes back
        # through function 4Dh, and no delete follows (a second run would
        # have written the delete's tail into the log).
        result = self.results["interpreter passes the level"]
        echo = ECHO.fullmatch(result.stdout)
        self.assertIsNotNone(echo, result.stdout)
        self.assertEqual(self.machine("interpreter passes the level", "PKZIP.LOG")["tail"],
                         f"43 [/C pkzip -a C:\\ARC\\{echo.group(1).decode()} C:\\LOGS\\CALLS.LOG] CR")
        self.assertEqual(self.drive("interpreter passes the level")["LOGS/CALLS.LOG"], LOG)

    def test_an_interpreter_that_cannot_be_started_is_the_target_failure_and_the_file_stays(self):
        result = self.results["no interpreter"]
        self.assertTrue(result.stdout.endswith(TARGET_FAILURE), result.stdout)
        self.assertEqual(self.drive("no interpreter")["LOGS/CALLS.LOG"], LOG)
        self.assertEqual(result.status, "0")

    def test_a_resident_childs_user_tick_hook_is_taken_back_and_its_memory_stays(self):
        before = self.machine("resident", "BEFORE.TXT")
        after = self.machine("after resident", "AFTER.TXT")
        self.assertEqual(after["vector 1C"], before["vector 1C"])
        self.assertEqual({k: v for k, v in after.items() if k != "memory"},
                         {k: v for k, v in before.items() if k != "memory"})
        self.assertLess(int(after["memory"]), int(before["memory"]))
        self.assertNotIn("LOGS/CALLS.LOG", self.drive("resident"))

    def test_a_child_that_keeps_memory_leaves_trund_enough_to_delete(self):
        result = self.results["holds memory"]
        self.assertIsNotNone(ECHO.fullmatch(result.stdout), result.stdout)
        self.assertNotIn("LOGS/CALLS.LOG", self.drive("holds memory"))
        self.assertLess(int(self.machine("after holds memory", "AFTER.TXT")["memory"]),
                        int(self.machine("holds memory", "BEFORE.TXT")["memory"]) - 20000)


if __name__ == "__main__":
    dos_harness.main()
