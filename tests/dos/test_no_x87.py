"""TRUND.EXE needs no coprocessor: its code, disassembled as the 16-bit
code it is, holds no x87 instruction (escape opcodes D8h to DFh, or
FWAIT). The check is first shown to catch one in a program compiled the
same way with floating point."""

import re
import subprocess
import tempfile
import unittest
from pathlib import Path

import dos_harness

PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3}
LINE = re.compile(r"^\s*([0-9a-f]+):\s+((?:[0-9a-f]{2} )+)\s*(.*)$")


def x87_instructions(elf):
    """The x87 instructions in the code of an ELF object of the DOS build,
    as (address, text)."""
    listing = subprocess.run(["objdump", "-d", "-M", "i8086", "--insn-width=16", "-j", ".text", str(elf)],
                             check=True, capture_output=True, text=True).stdout
    found = []
    for line in listing.splitlines():
        match = LINE.match(line)
        if not match:
            continue
        opcode = next((b for b in (int(x, 16) for x in match.group(2).split()) if b not in PREFIXES), None)
        if opcode is not None and (0xD8 <= opcode <= 0xDF or opcode == 0x9B):
            found.append((match.group(1), match.group(3)))
    return found


class NoCoprocessorInstructions(unittest.TestCase):
    def test_the_check_finds_floating_point_code(self):
        with tempfile.TemporaryDirectory() as work:
            source, objfile = Path(work, "f.cpp"), Path(work, "f.o")
            source.write_text("float half(float x) { return x / 2; }\n")
            subprocess.run(["g++", "-m16", "-march=i386", "-Os", "-ffreestanding", "-c", str(source), "-o",
                            str(objfile)], check=True)
            self.assertTrue(x87_instructions(objfile))

    def test_trund_has_none(self):
        elf = dos_harness.DOS_BUILD / "trund.elf"
        self.assertTrue(elf.exists(), f"{elf} not built")
        self.assertEqual(x87_instructions(elf), [])


if __name__ == "__main__":
    dos_harness.main()
