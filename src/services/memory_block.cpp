#include "services/memory_block.h"

#include <algorithm>
#include <optional>

#include "services/failure.h"
#include "services/text.h"

namespace trund::memory_block {

namespace {

// What a heap of the program's own keeps for the values that are not
// texts (names, lists, the environment's entries).
constexpr std::size_t heap_reserve_bytes = 1024;

// The texts' share of a heap's free bytes. A text of n bytes takes up to
// n + 8 there (block header, terminator, rounding) and shorter ones none,
// so n = 16 costs the most: 24 bytes for 16 counted.
std::size_t texts_share_of_heap(std::size_t free_bytes) {
  return free_bytes > heap_reserve_bytes ? (free_bytes - heap_reserve_bytes) / 3 * 2 : 0;
}

}  // namespace

std::size_t text_store_bytes(platform::Process& process) {
  const std::uint16_t block = process.memory_block_paragraphs();
  const std::uint16_t data_and_stack = process.data_and_stack_paragraphs();
  const std::size_t beyond_data =
      block > data_and_stack ? std::size_t{static_cast<std::uint16_t>(block - data_and_stack)} * paragraph_bytes : 0;
  const std::optional<std::size_t> heap_free = process.heap_free_bytes();
  if (!heap_free) return beyond_data;
  // The heap runs out first otherwise: the store is what it can still
  // give to texts, beside the texts it holds already.
  return std::min(beyond_data, TextSpace::in_use() + texts_share_of_heap(*heap_free));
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

Outcome<> check_block_after_child(platform::Process& process, std::uint16_t block_left) {
  const bool own = process.memory_block_owner() == process.program_segment();
  if (own && process.memory_block_paragraphs() >= block_left) return {};
  TextSpace::set_capacity(0);
  return fail(error::far_heap_corrupt);
}

}  // namespace trund::memory_block
