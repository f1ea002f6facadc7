// The program's memory block: its data segment with the stack, then the
// store of text values, which holds what the block has beyond them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/outcome.h"
#include "services/platform/platform.h"

namespace trund::memory_block {

inline constexpr std::size_t paragraph_bytes = 16;

// The bytes of the block beyond the data segment and the stack; where the
// values live in a heap of their own, no more than the texts' share of it.
std::size_t text_store_bytes(platform::Process& process);

// The paragraphs that the program cannot spare: the data segment with the
// stack, and after them the texts in use, moved together.
std::uint32_t paragraphs_in_use(platform::Process& process);

// Sizes the text store to what the block holds now. Raises 9804h when the
// texts in use no longer lie inside the block: the program's own memory
// bookkeeping no longer matches its block.
Outcome<> fit_text_store(platform::Process& process);

// Raises 9804h when the block is no longer the one the program left for a
// child: another owner or none (a child freed it, or cut it and DOS gave
// it to that child), or fewer paragraphs than it was left with (a cut:
// the program keeps nothing spare, so DOS wrote the header of the cut-off
// tail into the program's own memory). The text store is then nothing, as
// none of the block is sure to be the program's.
Outcome<> check_block_after_child(platform::Process& process, std::uint16_t block_left);

}  // namespace trund::memory_block
