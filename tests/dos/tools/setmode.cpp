// SETMODE 80 | 40 | 43 | 50: sets the text screen through INT 10h: 80 by 25
// (mode 3), 40 by 25 (mode 1), or 80 columns with 43 or 50 rows (mode 3
// with the 8 by 8 font, on a VGA with 350 or 400 scan lines).
#include <string_view>

#include "services/platform/dos/dos_calls.h"
#include "tool_support.h"

namespace {

void set_mode(std::uint8_t mode) {
  trund::dos::Registers r;
  r.eax = trund::dos::with_ah(0x00, mode);
  trund::dos::bios<0x10>(r);
}

// INT 10h function 12h, BL = 30h: the scan lines of the next text mode
// (AL 1: 350, 2: 400).
void select_scan_lines(std::uint8_t code) {
  trund::dos::Registers r;
  r.eax = trund::dos::with_ah(0x12, code);
  r.ebx = 0x30;
  trund::dos::bios<0x10>(r);
}

void load_8x8_font() {
  trund::dos::Registers r;
  r.eax = 0x1112;
  trund::dos::bios<0x10>(r);
}

}  // namespace

extern "C" int dos_main() {
  const std::string_view size = tool::command_tail().substr(0, 2);
  if (size == "80") {
    select_scan_lines(2);
    set_mode(3);
  } else if (size == "40") {
    set_mode(1);
  } else if (size == "43" || size == "50") {
    select_scan_lines(size == "43" ? 1 : 2);
    set_mode(3);
    load_8x8_font();
  } else {
    tool::print("SETMODE 80 | 40 | 43 | 50\r\n");
    return 1;
  }
  return 0;
}
