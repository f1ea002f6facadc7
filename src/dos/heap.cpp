// The heap: the part of the data segment above the stack, up to the end of
// the segment or of the program's memory block, whichever comes first.
// Blocks lie one after another from the start up to the top; each starts
// with a 4-byte word: its size in bytes, header included, a multiple of 4,
// with bit 0 set while it is in use. A request takes the first free block
// that fits (adjacent free blocks are joined as a search passes them), else
// a new block at the top. Free blocks at the top give their room back, so
// that the top is the end of the memory in use.
#include "dos/heap.h"

#include <cstdint>
#include <new>

#include "dos/runtime_hooks.h"

extern "C" char __heap_start[];
extern "C" char __data_segment_end[];
extern "C" std::uint16_t dos_psp_segment;

namespace {

using Word = std::uint32_t;
constexpr Word in_use = 1;
constexpr std::size_t header_bytes = sizeof(Word);

char* top = nullptr;
char* limit = nullptr;

Word& header(char* block) { return *reinterpret_cast<Word*>(block); }
Word size_of(char* block) { return header(block) & ~in_use; }
bool used(char* block) { return (header(block) & in_use) != 0; }

std::uint16_t data_segment() {
  std::uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

// The memory block's end as an offset in the data segment, from the size
// word of the memory control block below the PSP.
std::uint32_t block_end_offset() {
  std::uint16_t paragraphs;
  asm("movw %w1, %%fs\n\tmovw %%fs:3, %0" : "=r"(paragraphs) : "r"(dos_psp_segment - 1));
  return (std::uint32_t{dos_psp_segment} + paragraphs - data_segment()) * 16;
}

void make_ready() {
  top = __heap_start;
  heap_fit_to_block();
}

// Joins the free blocks that follow `block` into it.
void join_following(char* block) {
  for (char* next = block + size_of(block); next < top && !used(next); next = block + size_of(block)) {
    header(block) += size_of(next);
  }
}

void lower_top() {
  // The last block is found by walking from the start: the heap holds few.
  char* last_used_end = __heap_start;
  for (char* block = __heap_start; block < top; block += size_of(block)) {
    if (used(block)) last_used_end = block + size_of(block);
  }
  top = last_used_end;
}

void* allocate(std::size_t bytes) {
  if (top == nullptr) make_ready();
  if (bytes > static_cast<std::size_t>(limit - __heap_start)) return nullptr;
  const Word wanted = static_cast<Word>((bytes + header_bytes + 3) & ~std::size_t{3});
  for (char* block = __heap_start; block < top; block += size_of(block)) {
    if (used(block)) continue;
    join_following(block);
    if (size_of(block) < wanted) continue;
    if (size_of(block) - wanted >= 2 * header_bytes) {
      header(block + wanted) = size_of(block) - wanted;
      header(block) = wanted;
    }
    header(block) |= in_use;
    return block + header_bytes;
  }
  if (top > limit || wanted > static_cast<std::size_t>(limit - top)) return nullptr;
  char* block = top;
  header(block) = wanted | in_use;
  top += wanted;
  return block + header_bytes;
}

}  // namespace

void heap_fit_to_block() {
  const std::uint32_t end = block_end_offset();
  const std::uint32_t segment_end = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(__data_segment_end));
  limit = __heap_start + ((end < segment_end ? end : segment_end) -
                          static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(__heap_start)));
}

const char* heap_used_end() { return top == nullptr ? __heap_start : top; }

std::size_t heap_bytes_free() {
  if (top == nullptr) make_ready();
  return top < limit ? static_cast<std::size_t>(limit - top) : 0;
}

std::size_t heap_bytes_in_use() {
  std::size_t bytes = 0;
  for (char* block = __heap_start; top != nullptr && block < top; block += size_of(block)) {
    if (used(block)) bytes += size_of(block);
  }
  return bytes;
}

void* operator new(std::size_t bytes) {
  void* memory = allocate(bytes);
  if (memory == nullptr) dos_out_of_memory();
  return memory;
}

void* operator new[](std::size_t bytes) { return operator new(bytes); }

void operator delete(void* memory) noexcept {
  if (memory == nullptr) return;
  char* block = static_cast<char*>(memory) - header_bytes;
  header(block) &= ~in_use;
  if (block + size_of(block) == top) lower_top();
}

void operator delete[](void* memory) noexcept { operator delete(memory); }
void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }
void operator delete[](void* memory, std::size_t) noexcept { operator delete(memory); }
