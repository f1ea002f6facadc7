// The console's model of the text screen: the output position, deferred
// wrapping, line ends that scroll only the text window, the control
// characters, and the first use of the display.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/console_state.h"
#include "services/platform/platform.h"

namespace trund {

class DisplayModel {
 public:
  DisplayModel(ConsoleState& state, platform::Display& display) : state_(state), display_(display) {}

  // The bytes of one item whose fit was already settled: in one run when
  // they fit on the rest of the row and hold no control code, else one by
  // one. Both ways leave the same screen.
  void write_item(std::string_view bytes);
  void line_end();
  // Blanks the text window, then row R; the output position goes to 1, 1.
  void clear();
  // From the first print or clear on, the cursor stays hidden while the
  // program runs.
  void hide_cursor();
  // Puts the cursor at the output position with the given shape.
  void show_cursor(std::uint16_t shape);

 private:
  void write_character(std::uint8_t code);
  void store_glyph(std::uint8_t code);
  void store_run(std::string_view characters);
  void tab();
  void move_right();
  void move_left();
  void scroll_window();
  platform::CellRect window_area() const;
  void first_use();
  int full_column() const { return state_.screen_width + 1; }
  int last_window_row() const { return state_.text_window.bottom_row; }

  ConsoleState& state_;
  platform::Display& display_;
};

}  // namespace trund
