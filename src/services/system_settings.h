// What the program changes in the system and puts back: the system's
// Ctrl-Break setting and the interrupt vectors it took over.
#pragma once

#include <cstdint>
#include <map>

namespace trund {

struct SystemSettings {
  // The system's Ctrl-Break setting: found at start, noted again after each
  // command run, given back at the end.
  bool ctrl_break_checking = false;
  // The system's values in the vectors that the program took over.
  std::map<std::uint8_t, std::uint32_t> system_vectors;
  // The system's user-tick handler (INT 1Ch), kept while the program runs
  // in the double word at 0000:0512h.
  std::uint32_t kept_user_tick = 0;
};

}  // namespace trund
