// The console: the text screen model (text window, output position,
// deferred wrapping, the fit rule), redirected output, the number text on
// screen, and the key poll. It reaches the machine only through the seam.
#pragma once

#include <cstdint>
#include <memory>

#include "services/platform/platform.h"
#include "services/single.h"
#include "services/text.h"

namespace trund {

class Console {
 public:
  Console(platform::Display& display, platform::Keyboard& keyboard, platform::Files& handles);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void console_start();
  void print_text(const Text& text);
  void print_text_line(const Text& text);
  void print_number(Single value);
  void print_number_line(Single value);
  void clear_screen();
  // The next key as a text of one or two bytes, or the empty text. Throws
  // NormalEnd when a redirected standard input has ended.
  Text poll_key();
  void console_hand_over();
  void console_take_back();
  void console_end();

  bool stdout_redirected() const;
  bool stdin_redirected() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace trund
