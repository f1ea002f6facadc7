// The heap of the DOS build: what operator new hands out, in the data
// segment above the stack.
#pragma once

#include <cstddef>

// Sets the heap's limit to what the program's memory block holds now
// (never past the end of the data segment); call after each resize.
void heap_fit_to_block();
// The end of the heap's last block in use (its start when none is).
const char* heap_used_end();
// The bytes of the blocks in use now, headers included.
std::size_t heap_bytes_in_use();
// The bytes between the end of the last block in use and the heap's limit.
std::size_t heap_bytes_free();
