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
  // The system's handlers in the vectors that the program took over.
  std::map<std::uint8_t, std::uint32_t> system_vectors;
};

}  // namespace trund
