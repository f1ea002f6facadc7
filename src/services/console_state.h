// The console's state, one instance from console_start to console_end.
// Rows and columns are counted from 1, row 1 and column 1 at the top left.
#pragma once

#include <cstdint>
#include <optional>

namespace trund {

// Column screen_width + 1 means that the row is full: the next character
// goes to column 1 of the next row. Wider than 8 bits so that a 255-column
// mode can still say so.
struct ScreenPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(const ScreenPosition&, const ScreenPosition&) = default;
};

// Where printing, line ends and scrolling take place: rows 1 to R - 1, all
// columns. Row R lies outside it and only clear_screen touches it.
struct TextWindow {
  int top_row = 1;
  int bottom_row = 24;
  int left_column = 1;
  int right_column = 80;
};

struct ConsoleState {
  std::uint8_t screen_width = 80;  // W
  std::uint8_t screen_rows = 25;   // R
  TextWindow text_window;
  ScreenPosition output_position;
  std::uint8_t text_attribute = 0x07;   // light grey on black, whatever was shown before
  std::uint8_t blank_attribute = 0x07;  // of the blanks that scrolling and clearing leave
  bool stdout_redirected = false;       // printed text goes to handle 1, not to the display
  // poll_key reads handle 0, not the keyboard; asked at its first use, since
  // only the key wait needs it and the answer cannot change while the
  // program runs.
  std::optional<bool> stdin_redirected;
  // 1 + the characters on the current redirected output line, modulo 256.
  std::uint8_t redirected_column = 1;
  // The cursor was on row R at start: the first use of the display scrolls
  // the text window up one row.
  bool start_scroll_pending = false;
  bool display_used = false;
  bool cursor_hidden = false;
  std::uint8_t start_mode = 0;
  std::uint8_t start_page = 0;  // also the page the console writes to
  std::uint16_t start_shape = 0;
};

}  // namespace trund
