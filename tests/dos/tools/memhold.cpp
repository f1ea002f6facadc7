// MEMHOLD N: stays resident holding memory so that the largest free block
// left is N paragraphs (16 bytes each), then returns to DOS; the next
// program runs in those N paragraphs. Prints "holding" when it does.
#include <cstdint>

#include "services/platform/dos/dos_calls.h"
#include "tool_support.h"

extern "C" int dos_main() {
  std::uint32_t wanted = 0;
  for (const char c : tool::command_tail()) {
    if (c < '0' || c > '9') break;
    wanted = wanted * 10 + static_cast<std::uint32_t>(c - '0');
  }
  const std::uint16_t block = trund::dos::far_word(static_cast<std::uint16_t>(dos_psp_segment - 1), 3);
  // The free block left behind needs a memory control block of its own.
  const std::uint32_t keep = std::uint32_t{block} - wanted - 1;
  if (wanted + 1 >= block || keep < 0x100) {
    tool::print("cannot leave that much free\r\n");
    return 1;
  }
  tool::print("holding\r\n");
  trund::dos::Registers resident;
  resident.eax = trund::dos::with_ah(0x31, 0);
  resident.edx = keep;
  dos_int21(&resident);
  return 1;
}
