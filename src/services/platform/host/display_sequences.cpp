#include "services/platform/host/display_sequences.h"

#include "services/platform/host/cp437.h"

namespace trund::host {

namespace {

// The PC's colour numbers (bit 0 blue, bit 1 green, bit 2 red) in the
// terminal's order (bit 0 red, bit 1 green, bit 2 blue).
int terminal_colour(int pc_colour) { return ((pc_colour & 1) << 2) | (pc_colour & 2) | ((pc_colour & 4) >> 2); }

}  // namespace

void append_cursor_to(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

void append_rendition(std::string& out, std::uint8_t attribute) {
  out += "\x1b[0";
  const int foreground = attribute & 0x07;
  const bool bright = (attribute & 0x08) != 0;
  const int background = (attribute >> 4) & 0x07;
  if (bright) {
    out += ";" + std::to_string(90 + terminal_colour(foreground));
  } else if (foreground != 7) {
    out += ";" + std::to_string(30 + terminal_colour(foreground));
  }
  if (background != 0) out += ";" + std::to_string(40 + terminal_colour(background));
  if ((attribute & 0x80) != 0) out += ";5";
  out += "m";
}

void append_scrolling_region(std::string& out, int top, int bottom) {
  out += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
}

void append_full_scrolling_region(std::string& out) { out += "\x1b[r"; }

void append_cursor_visibility(std::string& out, bool visible) { out += visible ? "\x1b[?25h" : "\x1b[?25l"; }

void append_glyph(std::string& out, std::uint8_t byte, bool utf8) {
  const char32_t glyph = cp437_glyph(byte);
  if (utf8) {
    append_utf8(out, glyph);
  } else {
    out.push_back(glyph < 0x80 ? static_cast<char>(glyph) : '?');
  }
}

}  // namespace trund::host
