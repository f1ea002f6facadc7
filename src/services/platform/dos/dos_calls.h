// The DOS and BIOS calls of the DOS build: INT 21h through dos_int21
// (which a critical error can abandon), the BIOS interrupts, and the far
// memory of the PC (video memory, the BIOS data area) through FS.
#pragma once

#include <cstdint>

namespace trund::dos {

struct Registers {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
  std::uint32_t esi = 0;
  std::uint32_t edi = 0;
  std::uint32_t flags = 0;

  std::uint16_t ax() const { return static_cast<std::uint16_t>(eax); }
  std::uint16_t bx() const { return static_cast<std::uint16_t>(ebx); }
  std::uint16_t cx() const { return static_cast<std::uint16_t>(ecx); }
  std::uint16_t dx() const { return static_cast<std::uint16_t>(edx); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(eax); }
  std::uint8_t ah() const { return static_cast<std::uint8_t>(eax >> 8); }
  std::uint8_t bh() const { return static_cast<std::uint8_t>(ebx >> 8); }
  std::uint8_t ch() const { return static_cast<std::uint8_t>(ecx >> 8); }
  std::uint8_t cl() const { return static_cast<std::uint8_t>(ecx); }
  std::uint8_t dh() const { return static_cast<std::uint8_t>(edx >> 8); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(edx); }
  bool carry() const { return (flags & 0x0001) != 0; }
};

inline std::uint32_t with_ah(std::uint8_t ah, std::uint8_t al = 0) {
  return static_cast<std::uint32_t>(ah) << 8 | al;
}

}  // namespace trund::dos

// The assembly routines take their arguments on the stack, whatever the
// compiler passes in registers (-mregparm): regparm(0) on each.
extern "C" {
// 0 when DOS answered, 1 when a critical error abandoned the call.
[[gnu::regparm(0)]] int dos_int21(trund::dos::Registers* registers);
[[gnu::regparm(0)]] std::uint32_t dos_get_vector(std::uint32_t number);
[[gnu::regparm(0)]] void dos_set_vector(std::uint32_t number, std::uint32_t address);
std::uint16_t dos_code_segment();
[[gnu::regparm(0)]] void dos_answer_critical_with_ignore(std::uint32_t on);
void dos_critical_error_handler();
void dos_divide_error_handler();
void dos_overflow_handler();
// The program's answer to a divide error or an overflow.
[[noreturn]] void dos_arithmetic_fault();
extern std::uint16_t dos_critical_ax;
extern std::uint16_t dos_critical_di;
extern std::uint16_t dos_critical_attribute;
extern std::uint16_t dos_psp_segment;
}

namespace trund::dos {

// A BIOS interrupt; BP and ES are kept (INT 10h function 1130h changes
// both). Answers the zero flag (INT 16h function 01h).
template <std::uint8_t number>
bool bios(Registers& r) {
  bool zero;
  asm volatile("pushl %%ebp\n\tpushw %%es\n\tint %[n]\n\tpopw %%es\n\tpopl %%ebp"
               : "+a"(r.eax), "+b"(r.ebx), "+c"(r.ecx), "+d"(r.edx), "+S"(r.esi), "+D"(r.edi), "=@ccz"(zero)
               : [n] "i"(number)
               : "memory");
  return zero;
}

inline std::uint8_t far_byte(std::uint16_t segment, std::uint16_t offset) {
  std::uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0" : "=q"(value) : "r"(segment), "r"(std::uint32_t{offset}));
  return value;
}

inline std::uint16_t far_word(std::uint16_t segment, std::uint16_t offset) {
  std::uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0" : "=r"(value) : "r"(segment), "r"(std::uint32_t{offset}));
  return value;
}

inline void set_far_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(std::uint32_t{offset}), "r"(value)
               : "memory");
}

// The BIOS data area and the machine-model byte.
inline constexpr std::uint16_t bios_data_segment = 0x0040;
inline constexpr std::uint16_t bios_rom_segment = 0xF000;

}  // namespace trund::dos
