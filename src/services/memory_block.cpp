#include "services/memory_block.h"

#include "services/failure.h"
#include "services/text.h"

namespace trund::memory_block {

std::size_t text_store_bytes(platform::Process& process) {
  const std::uint16_t block = process.memory_block_paragraphs();
  const std::uint16_t data_and_stack = process.data_and_stack_paragraphs();
  return block > data_and_stack ? std::size_t{static_cast<std::uint16_t>(block - data_and_stack)} * paragraph_bytes
                                : 0;
}

std::uint32_t paragraphs_in_use(platform::Process& process) {
  const std::size_t texts = (TextSpace::in_use() + paragraph_bytes - 1) / paragraph_bytes;
  return process.data_and_stack_paragraphs() + static_cast<std::uint32_t>(texts);
}

Outcome<> fit_text_store(platform::Process& process) {
  // Sized first, so that no text is claimed beyond the block even when
  // the failure below is raised.
  TextSpace::set_capacity(text_store_bytes(process));
  if (TextSpace::in_use() > TextSpace::capacity()) return fail(error::far_heap_corrupt);
  return {};
}

}  // namespace trund::memory_block
