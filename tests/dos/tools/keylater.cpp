// KEYLATER TICKS WORD: stays resident and, TICKS timer ticks later (18.2 a
// second), puts the key WORD (four hexadecimal digits, scan code then
// character, as for KEYSTUFF) into the BIOS keyboard buffer once: a key
// typed while a program already waits, which keys put in before it started
// cannot stand for when the program first discards what was typed.
#include <cstdint>
#include <string_view>

#include "services/platform/dos/dos_calls.h"
#include "tool_support.h"

extern "C" {
void keylater_tick();
[[gnu::regparm(0)]] void keylater_set(std::uint32_t previous, std::uint32_t ticks, std::uint32_t key);
}

namespace {

// The number in the word's digits of the base; false when one is not.
bool parse(std::string_view word, std::uint32_t base, std::uint32_t& value) {
  value = 0;
  for (const char c : word) {
    const char lower = static_cast<char>(c | 0x20);
    const std::uint32_t digit = c >= '0' && c <= '9'             ? static_cast<std::uint32_t>(c - '0')
                                : lower >= 'a' && lower <= 'f' ? static_cast<std::uint32_t>(lower - 'a' + 10)
                                                               : base;
    if (digit >= base) return false;
    value = value * base + digit;
  }
  return !word.empty();
}

}  // namespace

extern "C" int dos_main() {
  const std::string_view tail = tool::command_tail();
  const std::size_t blank = tail.find(' ');
  std::uint32_t ticks = 0;
  std::uint32_t key = 0;
  if (blank == std::string_view::npos || !parse(tail.substr(0, blank), 10, ticks) || ticks == 0 ||
      tail.size() - blank - 1 != 4 || !parse(tail.substr(blank + 1), 16, key)) {
    tool::print("KEYLATER ticks key\r\n");
    return 1;
  }
  keylater_set(dos_get_vector(0x1C), ticks, key);
  tool::hook_vector(0x1C, keylater_tick);
  tool::stay_resident(0, 0);
}
