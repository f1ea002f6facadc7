// Code page 437, the character set of the PC's text screen: the glyph of
// every byte as a Unicode code point, and the way back for typed text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace trund::host {

// The code point of the glyph that the PC shows for the byte. Every byte
// has a printable glyph: 00h-1Fh and 7Fh are the PC's symbols (smileys,
// card suits, arrows, the house), never control characters; 00h is blank.
char32_t cp437_glyph(std::uint8_t byte);

// The byte of 80h-FFh whose glyph is the code point, for a typed character
// outside ASCII; none when the code page has no such character.
std::optional<std::uint8_t> cp437_byte_for(char32_t code_point);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace trund::host
