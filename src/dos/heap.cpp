// The heap: the part of the data segment between the zero-filled data and
// the stack, handed out first fit. Each block starts with a 4-byte word:
// its size in bytes, header included, a multiple of 4, with bit 0 set while
// it is in use. Adjacent free blocks are joined as a search passes them.
#include <cstddef>
#include <cstdint>
#include <new>

#include "dos/heap.h"
#include "dos/runtime_hooks.h"

extern "C" char __heap_start[];
extern "C" char __heap_end[];

namespace {

using Word = std::uint32_t;
constexpr Word in_use = 1;
constexpr std::size_t header_bytes = sizeof(Word);

bool heap_ready = false;

Word* first_block() { return reinterpret_cast<Word*>(__heap_start); }
Word* heap_limit() { return reinterpret_cast<Word*>(__heap_end); }
Word* next_block(Word* block) { return block + (*block & ~in_use) / header_bytes; }

void make_ready() {
  *first_block() = static_cast<Word>(__heap_end - __heap_start);
  heap_ready = true;
}

void* allocate(std::size_t bytes) {
  if (!heap_ready) make_ready();
  if (bytes > heap_bytes()) return nullptr;
  const Word wanted = static_cast<Word>((bytes + header_bytes + 3) & ~std::size_t{3});
  for (Word* block = first_block(); block < heap_limit(); block = next_block(block)) {
    if (*block & in_use) continue;
    Word* next = next_block(block);
    while (next < heap_limit() && !(*next & in_use)) {
      *block += *next;
      next = next_block(block);
    }
    if (*block < wanted) continue;
    if (*block - wanted >= 2 * header_bytes) {
      block[wanted / header_bytes] = *block - wanted;
      *block = wanted;
    }
    *block |= in_use;
    return block + 1;
  }
  return nullptr;
}

}  // namespace

std::size_t heap_bytes() { return static_cast<std::size_t>(__heap_end - __heap_start); }

std::size_t heap_bytes_in_use() {
  if (!heap_ready) return 0;
  std::size_t used = 0;
  for (Word* block = first_block(); block < heap_limit(); block = next_block(block)) {
    if (*block & in_use) used += *block & ~in_use;
  }
  return used;
}

void* operator new(std::size_t bytes) {
  void* memory = allocate(bytes);
  if (memory == nullptr) dos_out_of_memory();
  return memory;
}

void* operator new[](std::size_t bytes) { return operator new(bytes); }

void operator delete(void* memory) noexcept {
  if (memory != nullptr) static_cast<Word*>(memory)[-1] &= ~in_use;
}

void operator delete[](void* memory) noexcept { operator delete(memory); }
void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }
void operator delete[](void* memory, std::size_t) noexcept { operator delete(memory); }
