"""Running a command on DOS: the seam's load and execute, memory resize and
file-control-block parsing against DOSBox's DOS and its own COMMAND.COM,
through EXECCHK (which takes the steps of a command run in their order)
and the archiver's test double PKZIP (which writes down what it saw); and
TRUND.EXE after a child that freed or cut its memory block."""

import unittest
from pathlib import Path

import dos_harness
from dosbox_session import Case

COMMAND = "pkzip -a C:\\ARC\\061407 C:\\LOGS\\CALLS.LOG"
LOG = b"line one\r\nline two\r\n"
INTERPRETER = "Z:\\COMMAND.COM"


def drive():
    return {"PKZIP.EXE": dos_harness.program("PKZIP").read_bytes(), "LOGS/CALLS.LOG": LOG, "ARC/KEEP": b""}


def execchk(name, interpreter, command=COMMAND, double=None):
    environment = {"PKZIPDBL": double} if double else {}
    if len(command) > 100:  # more than EXECCHK's own tail holds
        environment["EXECCMD"], command = command, "*"
    return Case(name, program=f"EXECCHK {interpreter} {command}", drives={"C": drive()}, environment=environment)


def command_of(length):
    """The archive command with one more word, `length` bytes in all."""
    return COMMAND + " " + "Y" * (length - len(COMMAND) - 1)


def lines(result):
    return result.stdout.decode("ascii").split("\r\n")[:-1]


def answers(result):
    """EXECCHK's answers without the blocks and the paragraph counts."""
    return [line for line in lines(result) if not line.startswith(("fcb", "given back", "block after the child"))]


TAKEN_BACK = ["shrunk 0", "child ended 0", "grown 0", "block whole, owner the program", "heap works"]


def report(result):
    return dict(line.split(" ", 1) for line in result.drives["C"]["PKZIP.LOG"].decode("ascii").split("\r\n")[:-1])


# Function 29h's cases, shared with the simulated PC's test: the text after
# the program name, the two blocks (drive byte, then name and extension).
def cases_table(name):
    return [tuple(line.split("\t")) for line in (Path(__file__).parent.parent / "cases" / name).read_text().splitlines()
            if not line.startswith("#")]


FILE_CONTROL_BLOCKS = cases_table("file_control_blocks.txt")
# A child that frees or cuts the block of the program that started its
# interpreter, shared with the simulated PC's test: the double's words, who
# owns the block after the child, trund's outcome.
CHILD_MEMORY = cases_table("child_memory.txt")


def trund_after(name, double):
    """TRUND.EXE archiving a file over its limit with the double as archiver,
    with the machine noted by VECSNAP before it starts and after it ends."""
    files = drive() | {"TRUND.CFG": b"5\r\nC:\\LOGS\\CALLS.LOG\r\nC:\\ARC\r\n"}
    # The same environment for both snapshots: its copy takes memory too.
    environment = {"PKZIPDBL": double} if double else {}
    return [Case(name, drives={"C": files}, environment=environment, before=["Y:\\VECSNAP C:\\BEFORE.TXT"]),
            Case(name + " after", program="VECSNAP C:\\AFTER.TXT", environment=environment)]


class CommandRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cases = [
            execchk("archive", INTERPRETER),
            execchk("archiver fails", INTERPRETER, double="LEVEL=3"),
            execchk("archiver fails, run directly", "C:\\PKZIP.EXE", double="LEVEL=3"),
            execchk("no such interpreter", "C:\\NONE.COM"),
            execchk("no such directory", "C:\\NODIR\\NONE.COM"),
            execchk("delete", INTERPRETER, "del C:\\LOGS\\CALLS.LOG"),
            execchk("no such program", INTERPRETER, "nosuch -a x y"),
            execchk("123 bytes", INTERPRETER, command_of(123)),
            execchk("124 bytes", INTERPRETER, command_of(124)),
        ]
        cases += [Case(f"blocks {index}", program=f"EXECCHK C:\\NONE.COM x{text}")
                  for index, (text, _, _) in enumerate(FILE_CONTROL_BLOCKS)]
        cls.results = dos_harness.run(cases, extra_programs=["EXECCHK"])
        # A child that stays resident keeps its memory, one that frees the
        # program's block leaves it free: each a DOSBox start of its own, for
        # the seam's steps and for TRUND.EXE.
        cls.results.update(dos_harness.run([execchk("resident child holds memory", INTERPRETER, double="HOLD=3000")],
                                           extra_programs=["EXECCHK"]))
        for words, _, _ in CHILD_MEMORY:
            double = None if words == "-" else words
            cls.results.update(dos_harness.run([execchk("steps " + words, INTERPRETER, double=double)],
                                               extra_programs=["EXECCHK"]))
            cls.results.update(dos_harness.run(trund_after("trund " + words, double), extra_programs=["VECSNAP"]))

    def test_the_interpreter_runs_the_archiver_with_the_tail_and_the_machine_comes_back(self):
        result = self.results["archive"]
        self.assertEqual(answers(result), TAKEN_BACK)
        self.assertEqual(result.drives["C"]["ARC/061407.ZIP"], LOG)
        seen = report(result)
        # The interpreter hands the archiver the command's arguments.
        self.assertEqual(seen["tail"], "35 [ -a C:\\ARC\\061407 C:\\LOGS\\CALLS.LOG] CR")
        self.assertEqual(seen["break"], "off")

    def test_the_child_runs_in_the_memory_given_back(self):
        result = self.results["archive"]
        given_back = int(next(line for line in lines(result) if line.startswith("given back")).split()[-1])
        self.assertGreater(given_back, 30000)
        # Less only what the interpreter and the environment copies take
        # (86 paragraphs on DOSBox).
        self.assertGreaterEqual(int(report(result)["memory"]), given_back - 128)

    def test_dosboxs_interpreter_ends_with_0_whatever_the_archiver_ended_with(self):
        self.assertIn("child ended 0", lines(self.results["archiver fails"]))
        # Run directly, the archiver's own level comes through function 4Dh.
        direct = self.results["archiver fails, run directly"]
        self.assertIn("child ended 3", lines(direct))
        self.assertEqual(report(direct)["tail"], "43 [/C pkzip -a C:\\ARC\\061407 C:\\LOGS\\CALLS.LOG] CR")

    def test_dosboxs_interpreter_passes_on_at_most_123_bytes_of_the_command(self):
        # The tail the double gets is the command after its program name.
        for name, length, kept in (("123 bytes", 123, 123), ("124 bytes", 124, 123)):
            with self.subTest(name):
                arguments = command_of(length)[len("pkzip"):kept]
                self.assertEqual(report(self.results[name])["tail"], f"{len(arguments)} [{arguments}] CR")

    def test_an_interpreter_that_is_not_there_is_refused_and_the_machine_comes_back(self):
        for name in ("no such interpreter", "no such directory"):
            with self.subTest(name):
                # DOSBox answers 2 also when the directory is missing.
                self.assertEqual(answers(self.results[name]),
                                 ["shrunk 0", "exec error 2", "grown 0", "block whole, owner the program", "heap works"])

    def test_del_is_the_interpreters_own_and_a_program_it_cannot_find_is_no_failure(self):
        deleted = self.results["delete"]
        self.assertIn("child ended 0", lines(deleted))
        self.assertNotIn("LOGS/CALLS.LOG", deleted.drives["C"])
        missing = self.results["no such program"]
        self.assertIn("Illegal command: nosuch.", lines(missing))
        self.assertIn("child ended 0", lines(missing))

    def test_memory_a_resident_child_keeps_cannot_be_taken_back(self):
        result = self.results["resident child holds memory"]
        self.assertEqual(answers(result)[:3], ["shrunk 0", "child ended 0", "grown 8"])
        taken = answers(result)[3].split()
        self.assertEqual(taken[:5], ["grown", "to", "the", "largest", "0"])
        self.assertGreaterEqual(int(taken[-1]), 3000)
        self.assertEqual(answers(result)[4:], ["block smaller, owner the program", "heap works"])

    def test_dos_counts_a_block_a_child_freed_or_cut_free_or_another_programs(self):
        for words, owner, _ in CHILD_MEMORY:
            with self.subTest(words):
                after_child = next(line for line in lines(self.results["steps " + words])
                                   if line.startswith("block after the child"))
                self.assertTrue(after_child.endswith(", owner " + owner), after_child)

    def test_dos_grows_a_block_it_counts_free_or_another_programs(self):
        # What a resize of the block answers after each child, as the
        # program's take-back would ask it, had it not checked the owner:
        # DOS joins a freed block with the free memory after it and grows
        # it without making it the program's; a block a resident child took
        # is refused for lack of memory, and DOS makes the program its
        # owner again when it takes the largest size it reports.
        expected = {
            "FREE": ["block after the child larger, owner none", "grown 0", "block whole, owner none"],
            "CUT=4": ["block after the child larger, owner none", "grown 0", "block whole, owner none"],
            "CUT=4 TAIL": ["block after the child smaller, owner another program", "grown 8",
                           "grown to the largest 0 short by ", "block smaller, owner the program"],
            "FREE TAIL": ["block after the child as left, owner another program", "grown 8",
                          "grown to the largest 0 short by ", "block smaller, owner the program"],
        }
        for words, steps in expected.items():
            with self.subTest(words):
                seen = [line for line in lines(self.results["steps " + words])
                        if line.startswith(("block after", "grown", "block whole", "block smaller"))]
                self.assertEqual(len(seen), len(steps), seen)
                for line, start in zip(seen, steps):
                    self.assertTrue(line.startswith(start), (line, start))

    def test_trund_ends_with_far_heap_corrupt_before_del_after_a_child_that_freed_or_cut_its_block(self):
        for words, _, outcome in CHILD_MEMORY:
            with self.subTest(words):
                result = self.results["trund " + words]
                self.assertEqual(result.status, "0")
                archives = [path for path in result.drives["C"] if path.startswith("ARC/") and path != "ARC/KEEP"]
                self.assertEqual(len(archives), 1, result.drives["C"].keys())
                if outcome == "archived and deleted":
                    self.assertNotIn("LOGS/CALLS.LOG", result.drives["C"])
                    self.assertTrue(result.stdout.endswith(b" C:\\LOGS\\CALLS.LOG\r\n"), result.stdout)
                    continue
                # The start-up failure's report, without a location or a
                # prompt; del never ran, so the file stays.
                self.assertTrue(result.stdout.endswith(b"\r\n\r\n" + outcome.encode() + b"\r\n"), result.stdout)
                self.assertEqual(result.drives["C"]["LOGS/CALLS.LOG"], LOG)

    def test_the_machine_after_trund_is_the_machine_before_it_whatever_the_child_did_to_its_block(self):
        # The vector table and the Ctrl-Break setting; the free memory too,
        # unless the child stayed resident in some of it.
        for words, _, _ in CHILD_MEMORY:
            with self.subTest(words):
                before = self.results["trund " + words].drives["C"]["BEFORE.TXT"].split(b"\r\n")
                after = self.results["trund " + words + " after"].drives["C"]["AFTER.TXT"].split(b"\r\n")
                resident = "TAIL" in words or "HOLD=" in words
                self.assertEqual([line for line in after if not (resident and line.startswith(b"memory"))],
                                 [line for line in before if not (resident and line.startswith(b"memory"))])

    def test_function_29h_fills_the_blocks_as_dos_reads_the_words(self):
        for index, (text, first, second) in enumerate(FILE_CONTROL_BLOCKS):
            with self.subTest(text):
                self.assertEqual(lines(self.results[f"blocks {index}"])[:2], ["fcb1 " + first, "fcb2 " + second])


if __name__ == "__main__":
    dos_harness.main()
