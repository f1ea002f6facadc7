/*
 * Keeps the program's memory block and the free memory after it as paragraph counts, which resizes
 * and a child's calls move between block, free and child-held. SimPrograms::execute runs the
 * scripted child, then calls child_ends to settle ownership and join free memory. Scripted answers
 * are used up before the model answers.
 */
#include "sim/sim_process.h"

namespace trund::sim {

void SimProcess::set_ctrl_break_checking(bool on) {
  ctrl_break = on;
  ctrl_break_settings.push_back(on);
}

std::uint32_t SimProcess::interrupt_vector(std::uint8_t number) {
  const auto found = vectors.find(number);
  // A vector never set reads as F000:number, so 21h gives F000:0021.
  return found == vectors.end() ? 0xF000'0000u + number : found->second;
}

void SimProcess::set_interrupt_vector(std::uint8_t number, std::uint32_t address) {
  vectors[number] = address;
  vector_writes.emplace_back(number, address);
}

platform::ResizeAnswer SimProcess::resize_memory(std::uint16_t paragraphs) {
  resize_requests.push_back(paragraphs);
  if (!scripted_resizes.empty()) {
    const platform::ResizeAnswer answer = scripted_resizes.front();
    scripted_resizes.pop_front();
    if (answer.error_code == 0) block_paragraphs = paragraphs;
    return answer;
  }
  // By default 9000h + 0800h = 9800h: asking for A000h fails with error 8 and 9800h, asking for
  // 1000h leaves 8800h free.
  const std::uint32_t largest = std::uint32_t{block_paragraphs} + free_paragraphs;
  if (paragraphs > largest) return {8, static_cast<std::uint16_t>(largest)};
  free_paragraphs = static_cast<std::uint16_t>(largest - paragraphs);
  block_paragraphs = paragraphs;
  return {0, paragraphs};
}

void SimProcess::child_frees_block() { block_owner = 0; }

void SimProcess::child_cuts_block(std::uint16_t by) {
  block_owner = child_psp;
  block_paragraphs = static_cast<std::uint16_t>(block_paragraphs - by);
  free_paragraphs = static_cast<std::uint16_t>(free_paragraphs + by);
}

void SimProcess::child_takes_largest_free_block() {
  if (block_owner == 0) {
    block_owner = child_psp;
    return;
  }
  child_held_paragraphs = static_cast<std::uint16_t>(child_held_paragraphs + free_paragraphs);
  free_paragraphs = 0;
}

void SimProcess::child_ends(bool stays_resident) {
  if (!stays_resident) {
    // Cutting the block made the child its owner, so its end frees the whole block, not just the
    // tail.
    if (block_owner == child_psp) block_owner = 0;
    free_paragraphs = static_cast<std::uint16_t>(free_paragraphs + child_held_paragraphs);
    child_held_paragraphs = 0;
  }
  // Also reached when a resident child freed the block and never took it back.
  if (block_owner == 0) {
    block_paragraphs = static_cast<std::uint16_t>(block_paragraphs + free_paragraphs);
    free_paragraphs = 0;
  }
}

std::uint32_t SimProcess::free_stack_bytes() {
  if (scripted_stack_bytes.empty()) return stack_bytes;
  const std::uint32_t bytes = scripted_stack_bytes.front();
  scripted_stack_bytes.pop_front();
  return bytes;
}

void SimProcess::discard_keys_then_wait() {
  ++key_waits;
  keys_for_wait.clear();
}

}  // namespace trund::sim
