// The control sequences the host display writes to an xterm-style
// terminal, appended to a buffer. Rows and columns are counted from 0 here
// and converted to the terminal's count from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trund::host {

// Moves the cursor (CUP).
void append_cursor_to(std::string& out, int row, int column);

// The rendition of a PC attribute (SGR): 07h, light grey on black, is the
// terminal's normal rendition; other attributes give their colours, high
// intensity as the bright foreground, bit 7 as blink.
void append_rendition(std::string& out, std::uint8_t attribute);

// Rows top to bottom as the scrolling region (DECSTBM). The terminal puts
// its cursor home on this.
void append_scrolling_region(std::string& out, int top, int bottom);

// The whole screen, of the given rows, as the scrolling region: first with
// explicit margins, since some terminals read the bare form as "keep the
// bottom margin", then in the bare form, which also takes in rows a
// terminal has gained since.
void append_full_scrolling_region(std::string& out, int rows);

// Both, saving and restoring the cursor around them, for a change of the
// region that must not move it.
void append_region_change(std::string& out, int top, int bottom);
void append_full_region_change(std::string& out, int rows);

void append_cursor_visibility(std::string& out, bool visible);

// The glyph of a byte: its code page 437 glyph as UTF-8, or, when the
// terminal does not take UTF-8, the glyph when it is printable ASCII and
// '?' otherwise. Never a control character.
void append_glyph(std::string& out, std::uint8_t byte, bool utf8);

inline constexpr std::string_view bell = "\a";

}  // namespace trund::host
