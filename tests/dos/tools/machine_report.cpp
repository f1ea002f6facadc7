/*
 * Reads interrupt vectors, DOS settings and the program's PSP afresh on each call, and returns
 * text without a line end.
 */
#include "machine_report.h"

#include "services/platform/dos/dos_calls.h"

namespace tool {

using trund::dos::Registers;
using trund::dos::with_ah;

// Fills from the right, so short values get leading zeros and digits beyond the width are lost:
// hex(0x1234, 2) gives "34".
std::string hex(std::uint32_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xF];
  return text;
}

std::string vector_line(std::uint8_t number) {
  const std::uint32_t address = dos_get_vector(number);
  return "vector " + hex(number, 2) + " " + hex(address >> 16, 4) + ":" + hex(address & 0xFFFF, 4);
}

std::string break_line() {
  Registers r;
  r.eax = with_ah(0x33, 0x00);
  dos_int21(&r);
  return r.dl() != 0 ? "break on" : "break off";
}

std::string memory_line() {
  // The memory control block lies one paragraph below the PSP; its size word is at offset 3.
  return "memory " + decimal(trund::dos::far_word(static_cast<std::uint16_t>(dos_psp_segment - 1), 3));
}

std::string environment_value(std::string_view name) {
  const std::uint16_t segment = trund::dos::far_word(dos_psp_segment, 0x2C);
  std::uint16_t offset = 0;
  // An empty entry ends the list; the offset limit stops the scan if none comes.
  while (segment != 0 && offset < 0x8000 && trund::dos::far_byte(segment, offset) != 0) {
    std::string entry;
    for (; offset < 0x8000 && trund::dos::far_byte(segment, offset) != 0; ++offset) {
      entry.push_back(static_cast<char>(trund::dos::far_byte(segment, offset)));
    }
    ++offset;
    // Requiring "=" right after the name keeps PATH from matching "PATHS=1"; case counts.
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

}  // namespace tool
