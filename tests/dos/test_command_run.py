"""Running a command on DOS: the seam's load and execute, memory resize and
file-control-block parsing against DOSBox's DOS and its own COMMAND.COM,
through EXECCHK (which takes the steps of a command run in their order)
and the archiver's test double PKZIP (which writes down what it saw)."""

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


TAKEN_BACK = ["shrunk 0", "child ended 0", "grown 0", "block whole own", "heap works"]


def report(result):
    return dict(line.split(" ", 1) for line in result.drives["C"]["PKZIP.LOG"].decode("ascii").split("\r\n")[:-1])


# Function 29h's cases, shared with the simulated PC's test: the text after
# the program name, the two blocks (drive byte, then name and extension).
FILE_CONTROL_BLOCKS = [tuple(line.split("\t")) for line in
                       (Path(__file__).parent.parent / "cases" / "file_control_blocks.txt").read_text().splitlines()
                       if not line.startswith("#")]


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
        # program's block leaves it free: each a DOSBox start of its own.
        for name, double in (("resident child holds memory", "HOLD=3000"), ("child frees the block", "FREE"),
                             ("child cuts the block", "CUT=1100")):
            cls.results.update(dos_harness.run([execchk(name, INTERPRETER, double=double)], extra_programs=["EXECCHK"]))

    def test_the_interpreter_runs_the_archiver_with_the_tail_and_the_machine_comes_back(self):
        result = self.results["archive"]
        self.assertEqual(answers(result), TAKEN_BACK)
        self.assertEqual(dos_harness.archived(result.drives["C"]["ARC/061407.ZIP"], "CALLS.LOG"), LOG)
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
                                 ["shrunk 0", "exec error 2", "grown 0", "block whole own", "heap works"])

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
        self.assertEqual(answers(result)[4:], ["block smaller own", "heap works"])

    def test_a_block_a_child_freed_or_cut_is_free_after_it_though_dos_grows_it(self):
        # DOS makes the program that resizes a block its owner, and frees
        # it when that program ends.
        for name, change in (("child frees the block", "freed: 0, owner 0000"),
                             ("child cuts the block", "cut: 0, owner this program")):
            with self.subTest(name):
                result = self.results[name]
                self.assertTrue(lines(result)[2].startswith("PKZIP double: the block of "), lines(result))
                self.assertTrue(lines(result)[2].endswith(change), lines(result)[2])
                # DOS joins the block with the free memory after it and
                # grows it without making it the program's again.
                after_child = next(line for line in lines(result) if line.startswith("block after the child"))
                self.assertTrue(after_child.endswith(" not own"), after_child)
                self.assertEqual(answers(result)[-3:], ["grown 0", "block whole not own", "heap works"])

    def test_function_29h_fills_the_blocks_as_dos_reads_the_words(self):
        for index, (text, first, second) in enumerate(FILE_CONTROL_BLOCKS):
            with self.subTest(text):
                self.assertEqual(lines(self.results[f"blocks {index}"])[:2], ["fcb1 " + first, "fcb2 " + second])


if __name__ == "__main__":
    dos_harness.main()
