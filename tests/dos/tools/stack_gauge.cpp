// STKGAUGE [N]: TRUND.EXE itself, run on a stack of N bytes (the linked
// stack when N is absent or too large), with a gauge of how deep it went.
// The stack is filled with a mark before the program starts; when the
// program ends (function 4Ch, every end but DOS 1's), the gauge writes the
// deepest bytes used below the stack top, in decimal, into STKMARK.TXT in
// the current directory. A run whose stack was too small shows N: its
// lowest byte is no longer the mark. TRUND.EXE reads no command line, so
// the number is the gauge's alone.
#include <cstdint>

#include "services/platform/dos/dos_calls.h"

extern "C" {
extern char __bss_end[];
extern char __stack_top[];
[[gnu::regparm(0)]] int __real_dos_int21(trund::dos::Registers* registers);
[[gnu::regparm(0)]] std::uint32_t stack_gauge_start(std::uint32_t stack_pointer);
void stack_gauge_write_deepest();
}

namespace {

using trund::dos::Registers;
using trund::dos::with_ah;

constexpr std::uint8_t mark = 0xA5;
// Room left for the gauge's own frame above the marked bytes.
constexpr std::uint32_t own_frame_bytes = 256;

char* gauge_top = nullptr;

std::uint32_t offset_of(const char* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

std::uint32_t requested_bytes() {
  const std::uint8_t length = trund::dos::far_byte(dos_psp_segment, 0x80);
  std::uint32_t bytes = 0;
  for (std::uint16_t i = 0; i < length; ++i) {
    const std::uint8_t c = trund::dos::far_byte(dos_psp_segment, static_cast<std::uint16_t>(0x81 + i));
    if (c == ' ' && bytes == 0) continue;
    if (c < '0' || c > '9') break;
    bytes = bytes * 10 + (c - '0');
  }
  return bytes & ~std::uint32_t{3};
}

void call(std::uint32_t ax, std::uint32_t bx, std::uint32_t cx, const void* dx, Registers& r) {
  r.eax = ax;
  r.ebx = bx;
  r.ecx = cx;
  r.edx = offset_of(static_cast<const char*>(dx));
  __real_dos_int21(&r);
}

}  // namespace

// At the end, on the gauge's own stack.
void stack_gauge_write_deepest() {
  const char* lowest = __bss_end;
  while (lowest < gauge_top && static_cast<std::uint8_t>(*lowest) == mark) ++lowest;
  std::uint32_t depth = offset_of(gauge_top) - offset_of(lowest);
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + depth % 10);
    depth /= 10;
  } while (depth != 0);
  char text[12];
  int length = 0;
  while (count > 0) text[length++] = digits[--count];
  text[length++] = '\r';
  text[length++] = '\n';
  static const char name[] = "STKMARK.TXT";
  Registers r;
  call(with_ah(0x3C), 0, 0, name, r);
  if (r.carry()) return;
  const std::uint32_t handle = r.ax();
  call(with_ah(0x40), handle, static_cast<std::uint32_t>(length), text, r);
  call(with_ah(0x3E), handle, 0, nullptr, r);
}

// Answers the stack top the program is to start with, below which the
// stack is marked (up to the gauge's own frame).
std::uint32_t stack_gauge_start(std::uint32_t stack_pointer) {
  const std::uint32_t room = stack_pointer - own_frame_bytes - offset_of(__bss_end);
  const std::uint32_t wanted = requested_bytes();
  gauge_top = wanted != 0 && wanted <= room ? __bss_end + wanted : __stack_top;
  const char* marked_end = gauge_top < __bss_end + room ? gauge_top : __bss_end + room;
  for (char* p = __bss_end; p < marked_end; ++p) *p = static_cast<char>(mark);
  return offset_of(gauge_top);
}
