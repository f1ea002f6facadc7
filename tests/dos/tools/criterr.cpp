// CRITERR X: stays resident with an INT 21h hook under which opening any
// name on drive X: meets the critical error "drive not ready", as a floppy
// drive without a disk does (see criterr_hook.S).
#include <cstdint>

#include "services/platform/dos/dos_calls.h"
#include "tool_support.h"

extern "C" {
void criterr_hook();
[[gnu::regparm(0)]] void criterr_set(std::uint32_t previous, std::uint32_t drive_letter_lower);
}

extern "C" int dos_main() {
  const std::string_view tail = tool::command_tail();
  if (tail.empty() || ((tail[0] | 0x20) < 'a') || ((tail[0] | 0x20) > 'z')) {
    tool::print("CRITERR drive-letter\r\n");
    return 1;
  }
  criterr_set(dos_get_vector(0x21), static_cast<std::uint32_t>(tail[0] | 0x20));
  tool::hook_vector(0x21, criterr_hook);
  tool::stay_resident(0, 0);
}
