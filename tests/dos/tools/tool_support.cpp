/*
 * Gives the test tools their DOS services by filling a Registers block and handing it to
 * dos_int21, with pointers passed as offsets. The command tail and the file name sit in static
 * buffers, so a second call overwrites the text of the first. The two dos_ functions at the end
 * print a message and leave through exit, each with its own status.
 */
#include "tool_support.h"

#include "dos/runtime_hooks.h"
#include "services/platform/dos/dos_calls.h"

namespace tool {

namespace {

using trund::dos::Registers;
using trund::dos::with_ah;

char tail[128];
char file_name[128];

}  // namespace

std::string_view command_tail() {
  const std::uint8_t length = trund::dos::far_byte(dos_psp_segment, 0x80);
  std::uint16_t start = 0;
  // The PSP keeps the length at 80h and the text from 81h, which leaves room for at most 127
  // characters.
  for (std::uint16_t i = 0; i < length && i < 127; ++i) tail[i] = static_cast<char>(trund::dos::far_byte(dos_psp_segment, static_cast<std::uint16_t>(0x81 + i)));
  while (start < length && tail[start] == ' ') ++start;
  return std::string_view(tail + start, length - start);
}

bool write_file(std::string_view name, const std::uint8_t* bytes, std::uint16_t count) {
  // A name may have 127 characters at most, since the terminating zero needs the last byte.
  if (name.size() >= sizeof file_name) return false;
  for (std::size_t i = 0; i < name.size(); ++i) file_name[i] = name[i];
  file_name[name.size()] = '\0';
  Registers create;
  create.eax = with_ah(0x3C);
  create.edx = reinterpret_cast<std::uintptr_t>(file_name);
  if (dos_int21(&create) != 0 || create.carry()) return false;
  Registers write;
  write.eax = with_ah(0x40);
  write.ebx = create.ax();
  write.ecx = count;
  write.edx = reinterpret_cast<std::uintptr_t>(bytes);
  // On a full disk DOS clears carry but writes fewer bytes, so the count is compared too. The file
  // is closed either way.
  const bool written = dos_int21(&write) == 0 && !write.carry() && write.ax() == count;
  Registers close;
  close.eax = with_ah(0x3E);
  close.ebx = create.ax();
  dos_int21(&close);
  return written;
}

std::string decimal(std::uint32_t value) {
  std::string digits;
  do {
    // Digits arrive lowest first and go in at the front: 407 gives 7, 07, 407. The loop runs once
    // even for 0, giving "0".
    digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

void print(std::string_view text) {
  Registers write;
  write.eax = with_ah(0x40);
  write.ebx = 1;
  write.ecx = static_cast<std::uint32_t>(text.size());
  write.edx = reinterpret_cast<std::uintptr_t>(text.data());
  dos_int21(&write);
}

void hook_vector(std::uint8_t number, void (*handler)()) {
  const auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handler));
  // Segment in the high word, offset in the low: 1234h:0056h becomes 12340056h.
  dos_set_vector(number, std::uint32_t{dos_code_segment()} << 16 | offset);
}

void stay_resident(std::uint16_t extra, std::uint8_t status) {
  std::uint16_t data_segment;
  asm("movw %%ds, %0" : "=r"(data_segment));
  Registers resident;
  resident.eax = with_ah(0x31, status);
  // With the PSP at 1000h, data at 1200h and 10h extra, 210h paragraphs stay.
  resident.edx = static_cast<std::uint16_t>(data_segment - dos_psp_segment + extra);
  dos_int21(&resident);
  __builtin_unreachable();
}

void exit(std::uint8_t status) {
  Registers end;
  end.eax = with_ah(0x4C, status);
  dos_int21(&end);
  __builtin_unreachable();
}

}  // namespace tool

void dos_out_of_memory() {
  tool::print("out of memory\r\n");
  tool::exit(2);
}

void dos_program_fault() {
  tool::print("program fault\r\n");
  tool::exit(3);
}
