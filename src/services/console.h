// The console: the text screen model (text window, output position,
// deferred wrapping, the fit rule), redirected output, the number text on
// screen, and the key poll. It reaches the machine only through the seam.
// Only making texts raises an ErrorNumber here (14), and the end of a
// redirected standard input ends the program.
#pragma once

#include <string_view>

#include "services/console_state.h"
#include "services/display_model.h"
#include "services/platform/platform.h"
#include "services/redirected_output.h"
#include "services/single.h"
#include "services/text.h"

namespace trund {

class Console {
 public:
  Console(platform::Display& display, platform::Keyboard& keyboard, platform::Files& handles);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Finds out whether standard output is redirected, the screen's size,
  // page and cursor; changes nothing on the display. Whether standard input
  // is redirected is asked when it is first needed (stdin_redirected).
  void console_start();
  void print_text(const Text& text);
  void print_text_line(const Text& text);
  // number_text of the value and one blank, as one item.
  Outcome<> print_number(Single value);
  Outcome<> print_number_line(Single value);
  // Blanks the text window, then row R, also when output is redirected.
  void clear_screen();
  // The next key as a text of one or two bytes, or the empty text; never
  // waits for the keyboard. With standard input redirected it reads one
  // byte, waiting; gives the normal end when that input has ended. A
  // failed read gives the one-byte text 00h, so a key wait ends.
  Outcome<Text> poll_key();
  // Shows the cursor at the output position, before a command runs.
  void console_hand_over();
  // Takes the position where the command left the cursor and hides it
  // again; from row R it begins a new line.
  void console_take_back();
  // Puts back the start page and shows the cursor with its start shape,
  // only when the display was used.
  void console_end();
  // The fatal report wrote CR LF through MS-DOS character output: the
  // output position moves to column 1 of the next row, staying on the
  // bottom row of the text window.
  void dos_line_end_written();

  bool stdout_redirected() const { return state_.stdout_redirected; }
  bool stdin_redirected();
  const ConsoleState& state() const { return state_; }

 private:
  void print_item(std::string_view bytes);
  void line_end();

  platform::Display& display_;
  platform::Keyboard& keyboard_;
  platform::Files& handles_;
  ConsoleState state_;
  DisplayModel screen_;
  RedirectedOutput redirected_;
};

}  // namespace trund
