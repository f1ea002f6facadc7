// CRITERR X: stays resident with an INT 21h hook under which opening any
// name on drive X: meets the critical error "drive not ready", as a floppy
// drive without a disk does (see criterr_hook.S).
#include <cstdint>

#include "services/platform/dos/dos_calls.h"
#include "tool_support.h"

extern "C" {
void criterr_hook();
void criterr_set(std::uint32_t previous, std::uint32_t drive_letter_lower);
}

extern "C" int dos_main() {
  const std::string_view tail = tool::command_tail();
  if (tail.empty() || ((tail[0] | 0x20) < 'a') || ((tail[0] | 0x20) > 'z')) {
    tool::print("CRITERR drive-letter\r\n");
    return 1;
  }
  criterr_set(dos_get_vector(0x21), static_cast<std::uint32_t>(tail[0] | 0x20));
  const auto hook = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&criterr_hook));
  dos_set_vector(0x21, std::uint32_t{dos_code_segment()} << 16 | hook);
  // The PSP and the code stay: the hook needs nothing else.
  std::uint16_t data_segment;
  asm("movw %%ds, %0" : "=r"(data_segment));
  trund::dos::Registers resident;
  resident.eax = trund::dos::with_ah(0x31, 0);
  resident.edx = static_cast<std::uint16_t>(data_segment - dos_psp_segment);
  dos_int21(&resident);
  return 1;
}
