// The heap of the DOS build: what operator new hands out, inside the data
// segment.
#pragma once

#include <cstddef>

// The bytes between the zero-filled data and the stack.
std::size_t heap_bytes();
// The bytes of the blocks in use now, headers included.
std::size_t heap_bytes_in_use();
