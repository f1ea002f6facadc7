"""The code page 437 glyph that the screen shows for each byte: Python's
code page for 80h-FFh, the PC's symbols for 01h-1Fh and 7Fh, 00h blank."""

LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(byte):
    if byte < 0x20:
        return LOW_GLYPHS[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp437")
