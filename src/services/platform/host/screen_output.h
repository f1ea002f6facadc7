// What the host display draws on: the terminal, as the display needs it.
#pragma once

#include <optional>
#include <string_view>

namespace trund::host {

struct ScreenSize {
  int columns;
  int rows;
};

struct ScreenPosition {
  int row;  // from 0
  int column;
};

// Where the terminal's cursor stood when the program took the terminal (at
// start, and again after a child's run): empty when the terminal did not
// answer in time.
struct CursorReading {
  std::optional<ScreenPosition> position;
};

class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;
  // The terminal takes UTF-8 (the locale's character set).
  virtual bool utf8() = 0;
  // The size the terminal has now; it may differ from the size at start.
  virtual ScreenSize visible_size() = 0;
  virtual void write(std::string_view bytes) = 0;
  // Rows (from 0, inclusive) to keep as the scrolling region while the
  // program holds the terminal, also after each child's run.
  virtual void keep_scrolling_region(int top, int bottom) = 0;
  // The reading not yet taken, if any.
  virtual std::optional<CursorReading> take_cursor_reading() = 0;
};

}  // namespace trund::host
