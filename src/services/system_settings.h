// What the program changes in the system and puts back: the system's
// Ctrl-Break setting and the interrupt vectors it took over.
#pragma once

#include <array>
#include <cstdint>

namespace trund {

struct SystemSettings {
  // The system's Ctrl-Break setting: found at start, noted again after each
  // command run, given back at the end.
  bool ctrl_break_checking = false;
  // The system's values in the vectors that the program took over, in
  // the order of vectors::noted, once start-up has noted them.
  std::array<std::uint32_t, 5> system_vectors{};
  bool vectors_noted = false;
  // The system's user-tick handler (INT 1Ch), kept while the program runs
  // in the double word at 0000:0512h.
  std::uint32_t kept_user_tick = 0;
};

}  // namespace trund
