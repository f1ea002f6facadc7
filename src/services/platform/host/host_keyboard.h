// The keyboard on the host: the keys typed on the terminal, as the PC
// BIOS gives them. It reports an enhanced (101/102-key) keyboard on a
// machine whose BIOS has the enhanced functions.
#pragma once

#include <optional>

#include "services/platform/host/key_sequences.h"
#include "services/platform/platform.h"

namespace trund::host {

class Terminal;

// What a BIOS key function gives for a decoded key. The enhanced functions
// (10h, 11h) give E0h as the character of a grey key; the others (00h,
// 01h) give 00h instead and skip the keys from scan code 85h on (F11, F12
// and the other combinations that only the enhanced keyboard has).
std::optional<platform::Key> bios_key(DecodedKey key, bool enhanced);

class HostKeyboard final : public platform::Keyboard {
 public:
  explicit HostKeyboard(Terminal& terminal);

  std::uint8_t keyboard_flags() override;
  std::uint8_t machine_model() override;
  // Without a key waiting, answers after a rest of a few milliseconds.
  bool key_waiting(bool enhanced) override;
  // Waits for a key. Without a terminal no key can come: it gives 0, 0.
  platform::Key take_key(bool enhanced) override;

 private:
  bool usable_key_waiting(bool enhanced);

  Terminal& terminal_;
};

}  // namespace trund::host
