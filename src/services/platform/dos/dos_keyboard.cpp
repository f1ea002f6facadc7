/*
 * key_waiting only looks at the BIOS key buffer; take_key removes a key, waiting when there is
 * none.
 */
#include "services/platform/dos/dos_keyboard.h"

#include "services/platform/dos/dos_calls.h"

namespace trund::dos {

std::uint8_t DosKeyboard::keyboard_flags() { return far_byte(bios_data_segment, 0x96); }

std::uint8_t DosKeyboard::machine_model() { return far_byte(bios_rom_segment, 0xFFFE); }

bool DosKeyboard::key_waiting(bool enhanced) {
  Registers r;
  r.eax = with_ah(enhanced ? 0x11 : 0x01);
  // The BIOS sets the zero flag when no key waits, hence the negation.
  return !bios<0x16>(r);
}

platform::Key DosKeyboard::take_key(bool enhanced) {
  Registers r;
  r.eax = with_ah(enhanced ? 0x10 : 0x00);
  bios<0x16>(r);
  return platform::Key{r.al(), r.ah()};
}

}  // namespace trund::dos
