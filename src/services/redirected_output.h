// Printed text when standard output is not the console device: the bytes
// go to handle 1 one per call, with the line ends as CR LF, and nothing
// wraps or acts.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/console_state.h"
#include "services/platform/platform.h"

namespace trund {

class RedirectedOutput {
 public:
  RedirectedOutput(ConsoleState& state, platform::Files& handles) : state_(state), handles_(handles) {}

  void write_item(std::string_view bytes);
  void line_end() { write_character(0x0D); }

 private:
  void write_character(std::uint8_t code);
  void put(std::uint8_t byte);

  ConsoleState& state_;
  platform::Files& handles_;
};

}  // namespace trund
