// KEYSTUFF WORD...: puts keys into the BIOS keyboard buffer (INT 16h
// function 05h), each given as four hexadecimal digits, the scan code then
// the character ("1C0D" is Enter). Exit status 1 when the buffer is full
// or a word is not four hexadecimal digits.
#include <cstdint>
#include <string_view>

#include "services/platform/dos/dos_calls.h"
#include "tool_support.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

extern "C" int dos_main() {
  std::string_view tail = tool::command_tail();
  while (!tail.empty()) {
    const std::size_t end = tail.find(' ');
    const std::string_view word = tail.substr(0, end);
    tail = end == std::string_view::npos ? std::string_view() : tail.substr(end + 1);
    if (word.empty()) continue;
    if (word.size() != 4) return 1;
    std::uint32_t key = 0;
    for (const char c : word) {
      const int digit = hex_digit(c);
      if (digit < 0) return 1;
      key = key << 4 | static_cast<std::uint32_t>(digit);
    }
    trund::dos::Registers store;
    store.eax = trund::dos::with_ah(0x05);
    store.ecx = key;
    trund::dos::bios<0x16>(store);
    if (store.al() != 0) return 1;
  }
  return 0;
}
