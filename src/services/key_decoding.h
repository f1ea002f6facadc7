// What a key taken from the PC keyboard gives the key poll.
#pragma once

#include <cstdint>
#include <string>

#include "services/platform/platform.h"

namespace trund {

// The enhanced keyboard functions (10h, 11h) serve a 101/102-key keyboard
// (bit 4 of the BIOS keyboard flags byte) on a machine whose model byte is
// FEh or at most FCh.
bool enhanced_keyboard(std::uint8_t keyboard_flags, std::uint8_t machine_model);

// The scan codes that an extended key may carry to give a result.
bool recognised_scan_code(std::uint8_t scan);

struct DecodedKey {
  bool poll_again = false;  // Ctrl-Break: dropped, the poll begins again
  std::string bytes;        // one or two bytes, or empty for a dropped key
};

// An ordinary key gives its character; an extended key (character 0, or
// E0h or F0h from the grey keys of an enhanced keyboard) gives 00h and its
// scan code when that is recognised. The character FDh and unrecognised
// extended keys are dropped.
DecodedKey decode_key(platform::Key key, bool enhanced);

}  // namespace trund
