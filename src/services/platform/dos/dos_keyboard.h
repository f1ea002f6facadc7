// The keyboard: INT 16h, the BIOS data area's keyboard flags and the
// machine-model byte.
#pragma once

#include "services/platform/platform.h"

namespace trund::dos {

class DosKeyboard final : public platform::Keyboard {
 public:
  std::uint8_t keyboard_flags() override;
  std::uint8_t machine_model() override;
  bool key_waiting(bool enhanced) override;
  platform::Key take_key(bool enhanced) override;
};

}  // namespace trund::dos
