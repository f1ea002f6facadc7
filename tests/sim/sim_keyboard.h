// The simulated PC's keyboard: a buffer of typed keys, the BIOS keyboard
// flags byte and the machine model byte, and a count of the INT 16h
// functions called.
#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "services/platform/platform.h"

namespace trund::sim {

class SimKeyboard final : public platform::Keyboard {
 public:
  static constexpr std::uint8_t enhanced_keyboard_flag = 0x10;

  std::deque<platform::Key> keys;    // in the order typed
  std::uint8_t flags = 0;            // 0040:0096h; bit 4 for a 101/102-key keyboard
  std::uint8_t model = 0xFC;         // F000:FFFEh; FCh an AT
  std::map<std::uint8_t, int> function_calls;  // by function number: 00h, 01h, 10h, 11h

  // Types a key: its character code and its scan code.
  void type(std::uint8_t character, std::uint8_t scan) { keys.push_back(platform::Key{character, scan}); }

  std::uint8_t keyboard_flags() override { return flags; }
  std::uint8_t machine_model() override { return model; }
  bool key_waiting(bool enhanced) override;
  // Takes the first key; with none waiting the BIOS would wait, which no
  // test may ask for: it throws std::logic_error.
  platform::Key take_key(bool enhanced) override;
};

}  // namespace trund::sim
