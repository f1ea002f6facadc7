#include "services/platform/host/display_sequences.h"

#include "services/platform/host/cp437.h"

namespace trund::host {

namespace {

// Saving and restoring the cursor (DECSC, DECRC), around a change of the
// scrolling region that must not move it.
constexpr std::string_view save_cursor = "\x1b" "7";
constexpr std::string_view restore_cursor = "\x1b" "8";

// The PC's colour numbers (bit 0 blue, bit 1 green, bit 2 red) in the
// terminal's order (bit 0 red, bit 1 green, bit 2 blue).
int terminal_colour(int pc_colour) { return ((pc_colour & 1) << 2) | (pc_colour & 2) | ((pc_colour & 4) >> 2); }

// Appends ";N". Built piece by piece: GCC 12 warns falsely (-Wrestrict) on
// ";" + std::to_string(N) in optimised builds.
void append_parameter(std::string& out, int number) {
  out += ';';
  out += std::to_string(number);
}

// Appends "ESC [ first ; second final".
void append_two_parameter_sequence(std::string& out, int first, int second, char final_byte) {
  out += "\x1b[";
  out += std::to_string(first);
  append_parameter(out, second);
  out += final_byte;
}

}  // namespace

void append_cursor_to(std::string& out, int row, int column) {
  append_two_parameter_sequence(out, row + 1, column + 1, 'H');
}

void append_rendition(std::string& out, std::uint8_t attribute) {
  out += "\x1b[0";
  const int foreground = attribute & 0x07;
  const bool bright = (attribute & 0x08) != 0;
  const int background = (attribute >> 4) & 0x07;
  if (bright) {
    append_parameter(out, 90 + terminal_colour(foreground));
  } else if (foreground != 7) {
    append_parameter(out, 30 + terminal_colour(foreground));
  }
  if (background != 0) append_parameter(out, 40 + terminal_colour(background));
  if ((attribute & 0x80) != 0) out += ";5";
  out += "m";
}

void append_scrolling_region(std::string& out, int top, int bottom) {
  append_two_parameter_sequence(out, top + 1, bottom + 1, 'r');
}

void append_full_scrolling_region(std::string& out, int rows) {
  append_scrolling_region(out, 0, rows - 1);
  out += "\x1b[r";
}

void append_region_change(std::string& out, int top, int bottom) {
  out += save_cursor;
  append_scrolling_region(out, top, bottom);
  out += restore_cursor;
}

void append_full_region_change(std::string& out, int rows) {
  out += save_cursor;
  append_full_scrolling_region(out, rows);
  out += restore_cursor;
}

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
