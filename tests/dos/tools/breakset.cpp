// BREAKSET ON or BREAKSET OFF: sets DOS's Ctrl-Break checking (function
// 33h, AL = 1), which DOSBox's own BREAK command leaves as it is.
#include "services/platform/dos/dos_calls.h"
#include "tool_support.h"

extern "C" int dos_main() {
  const std::string_view tail = tool::command_tail();
  if (tail != "ON" && tail != "OFF") {
    tool::print("BREAKSET ON|OFF\r\n");
    return 1;
  }
  trund::dos::Registers r;
  r.eax = trund::dos::with_ah(0x33, 0x01);
  r.edx = tail == "ON" ? 1 : 0;
  dos_int21(&r);
  return 0;
}
