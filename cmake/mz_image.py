"""Writes an MZ executable from the flat image of a program of the DOS
build: code from offset 0, the data segment from the paragraph at
__data_load. DOS sets SS to the data segment and SP to its stack top; the
start-up code sets DS and ES from SS, so no relocation is needed."""

import struct
import subprocess
import sys

HEADER_PARAGRAPHS = 2
SEGMENT_BYTES = 0x10000


def symbols(elf):
    out = subprocess.run(["nm", elf], check=True, capture_output=True, text=True).stdout
    values = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            values[parts[2]] = int(parts[0], 16)
    return values


def mz_header(image_bytes, data_load, stack_top):
    file_bytes = HEADER_PARAGRAPHS * 16 + image_bytes
    # At least the data segment up to the top of the stack; the heap above
    # it takes what else the memory block holds.
    needed = data_load + stack_top - image_bytes
    min_alloc = (needed + 15) // 16
    return struct.pack(
        "<2sHHHHHHHHHHHHH",
        b"MZ",
        file_bytes % 512,
        (file_bytes + 511) // 512,
        0,                      # relocations
        HEADER_PARAGRAPHS,
        min_alloc,
        0xFFFF,                 # as much as DOS has; start-up gives back the rest
        data_load // 16,        # SS, relative to the image
        stack_top,
        0,                      # checksum
        0,                      # IP
        0,                      # CS, relative to the image
        0x1C,                   # relocation table
        0,                      # overlay
    ).ljust(HEADER_PARAGRAPHS * 16, b"\0")


def main():
    elf, flat, exe = sys.argv[1:4]
    values = symbols(elf)
    data_load = values["__data_load"]
    if data_load % 16 or data_load > SEGMENT_BYTES:
        sys.exit(f"{elf}: code does not fit one 64 KiB segment ({data_load} bytes)")
    with open(flat, "rb") as f:
        image = f.read()
    # A program without data still has its data segment's first paragraph.
    image = image.ljust(data_load, b"\0")
    with open(exe, "wb") as f:
        f.write(mz_header(len(image), data_load, values["__stack_top"]))
        f.write(image)


if __name__ == "__main__":
    main()
