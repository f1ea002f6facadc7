#include "services/platform/dos/dos_process.h"

#include "dos/heap.h"
#include "services/interrupt_vectors.h"
#include "services/memory_block.h"
#include "services/platform/dos/dos_calls.h"

extern "C" char __bss_end[];
extern "C" char __stack_top[];

namespace trund::dos {

namespace {

constexpr std::uint16_t environment_segment_offset = 0x2C;  // in the PSP
constexpr std::uint32_t start_up_heap_bytes = 4096;

std::uint16_t data_segment() {
  std::uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

std::uint32_t offset_of(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// The paragraphs from the PSP to the data segment (the PSP and the code).
std::uint16_t paragraphs_below_data() { return static_cast<std::uint16_t>(data_segment() - dos_psp_segment); }

// The program's own handler in the code segment for a vector that it
// takes over, as a far address; 0 for any other vector.
std::uint32_t own_handler_address(std::uint8_t number) {
  void (*handler)() = nullptr;
  if (number == vectors::critical_error) handler = dos_critical_error_handler;
  if (number == vectors::divide_error) handler = dos_divide_error_handler;
  if (number == vectors::overflow) handler = dos_overflow_handler;
  if (handler == nullptr) return 0;
  return std::uint32_t{dos_code_segment()} << 16 | (offset_of(reinterpret_cast<const void*>(handler)) & 0xFFFF);
}

void int21(Registers& r) { dos_int21(&r); }

std::uint16_t memory_control_block() { return static_cast<std::uint16_t>(dos_psp_segment - 1); }

}  // namespace

platform::DosVersion DosProcess::version() {
  Registers r;
  r.eax = with_ah(0x30);
  int21(r);
  return platform::DosVersion{r.al(), r.ah()};
}

void DosProcess::visit_environment(platform::EnvironmentVisitor& visitor) {
  const std::uint16_t segment = far_word(dos_psp_segment, environment_segment_offset);
  if (segment == 0) return;
  // Entries end at an empty one; the block is at most 32 KiB. Each entry is
  // copied out of the block's segment for the visitor.
  std::uint16_t offset = 0;
  while (offset < 0x8000 && far_byte(segment, offset) != 0) {
    std::string entry;
    for (; offset < 0x8000 && far_byte(segment, offset) != 0; ++offset) {
      entry.push_back(static_cast<char>(far_byte(segment, offset)));
    }
    ++offset;
    if (!visitor.take(entry)) return;
  }
}

bool DosProcess::ctrl_break_checking() {
  Registers r;
  r.eax = with_ah(0x33, 0x00);
  int21(r);
  return r.dl() != 0;
}

void DosProcess::set_ctrl_break_checking(bool on) {
  Registers r;
  r.eax = with_ah(0x33, 0x01);
  r.edx = on ? 1 : 0;
  int21(r);
}

// The services name the program's own handlers by fixed addresses
// (vectors::own_handler); in the vectors stand the handlers' real ones.
std::uint32_t DosProcess::interrupt_vector(std::uint8_t number) {
  const std::uint32_t address = dos_get_vector(number);
  const std::uint32_t own = own_handler_address(number);
  return own != 0 && address == own ? vectors::own_handler(number) : address;
}

void DosProcess::set_interrupt_vector(std::uint8_t number, std::uint32_t address) {
  const std::uint32_t own = own_handler_address(number);
  dos_set_vector(number, own != 0 && address == vectors::own_handler(number) ? own : address);
}

// The owner and size words of the memory control block just below the PSP.
std::uint16_t DosProcess::memory_block_paragraphs() { return far_word(memory_control_block(), 3); }

std::uint16_t DosProcess::memory_block_owner() { return far_word(memory_control_block(), 1); }

std::uint16_t DosProcess::program_segment() { return dos_psp_segment; }

// The PSP, the code, the data segment up to the top of the stack with the
// heap's first bytes, and the heap's blocks up to the last one in use: a
// resize never cuts into memory the program still holds, and start-up,
// which gives back all the rest before it grows the block again, still
// has a heap for the environment's entries.
std::uint16_t DosProcess::data_and_stack_paragraphs() {
  const std::uint32_t data_bytes = std::max(offset_of(__stack_top) + start_up_heap_bytes, offset_of(heap_used_end()));
  return static_cast<std::uint16_t>(paragraphs_below_data() +
                                    (data_bytes + memory_block::paragraph_bytes - 1) / memory_block::paragraph_bytes);
}

platform::ResizeAnswer DosProcess::resize_memory(std::uint16_t paragraphs) {
  Registers r;
  r.eax = with_ah(0x4A);
  r.ebx = paragraphs;
  // ES: the block, which starts at the PSP.
  asm volatile("pushw %%es\n\tmovw %w[psp], %%es\n\tint $0x21\n\tpopw %%es\n\tsbbl %%ecx, %%ecx"
               : "+a"(r.eax), "+b"(r.ebx), "=c"(r.ecx)
               : [psp] "r"(dos_psp_segment)
               : "cc", "memory");
  heap_fit_to_block();
  if (r.ecx == 0) return platform::ResizeAnswer{0, 0};
  return platform::ResizeAnswer{r.ax(), r.bx()};
}

std::optional<std::size_t> DosProcess::heap_free_bytes() { return heap_bytes_free(); }

bool DosProcess::coprocessor_reported() {
  Registers r;
  bios<0x11>(r);
  return (r.ax() & 0x0002) != 0;
}

// The presence test guards floating point done on the coprocessor. This
// build does all of it in integers and runs no coprocessor instruction, so
// a coprocessor, answering or not, cannot keep its support from starting.
bool DosProcess::coprocessor_presence_test() { return true; }

std::uint32_t DosProcess::free_stack_bytes() {
  std::uint32_t stack_pointer;
  asm("movl %%esp, %0" : "=r"(stack_pointer));
  return stack_pointer - offset_of(__bss_end);
}

void DosProcess::write_character(std::uint8_t byte) {
  Registers r;
  r.eax = with_ah(0x06);
  r.edx = byte;
  int21(r);
}

void DosProcess::discard_keys_then_wait() {
  Registers r;
  r.eax = with_ah(0x0C, 0x07);
  int21(r);
}

void DosProcess::exit(std::uint8_t status) {
  Registers r;
  r.eax = with_ah(0x4C, status);
  int21(r);
  __builtin_unreachable();
}

// INT 20h needs CS on the PSP, whose first two bytes are an INT 20h.
void DosProcess::terminate_without_status() {
  asm volatile("pushw %0\n\tpushw $0\n\tlretw" : : "r"(dos_psp_segment));
  __builtin_unreachable();
}

}  // namespace trund::dos
