// Start-up, before the first statement of the main sequence.
#include <span>
#include <string>
#include <string_view>

#include "services/ctrl_break.h"
#include "services/environment_value.h"
#include "services/interrupt_vectors.h"
#include "services/memory_block.h"
#include "services/runtime.h"
#include "services/text.h"

namespace trund {

namespace {

constexpr Place start_up_place{0x0000, 0x0010};
constexpr std::uint16_t largest_request = 0xFFFF;
constexpr std::uint8_t exit_floating_point_not_loaded = 255;

}  // namespace

void Runtime::write_to_standard_output(std::string_view bytes) {
  // Before the console starts, and the result is not looked at.
  machine_.files.write(platform::standard_output,
                       std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Outcome<> Runtime::start_up() {
  ProgramStep step(start_up_place);
  platform::Process& process = machine_.process;

  const platform::DosVersion version = process.version();
  // Function 4Ch came with DOS 2, so an older DOS is left through INT 20h, which carries no
  // status.
  if (version.major < 2) process.terminate_without_status();

  // The data segment and the stack stay; the rest of the block goes back.
  // A block too small for them is reported below, once the vectors are set.
  const bool block_holds_data = process.memory_block_paragraphs() >= process.data_and_stack_paragraphs();
  if (block_holds_data) process.resize_memory(process.data_and_stack_paragraphs());

  start_floating_point();

  // 2.0 stops here while 2.10 and 3.0 pass; vectors_taken_ is still false, so the end has no
  // vectors to put back.
  if (version.major == 2 && version.minor < 10) return fail(error::requires_dos_2_10);

  vectors::take_over(process, settings_);
  vectors_taken_ = true;

  if (!block_holds_data) return fail(error::start_up_out_of_memory);
  if (const Outcome<> grown = grow_memory(); !grown) return grown;

  console_.console_start();
  console_started_ = true;

  ctrl_break::take_over(process, settings_);
  ctrl_break_noted_ = true;

  const std::size_t text_store = memory_block::text_store_bytes(process);
  // Zero bytes for text ends start-up before a capacity is set.
  if (text_store == 0) return fail(error::out_of_memory);
  TextSpace::set_capacity(text_store);

  return check_stack();
}

void Runtime::start_floating_point() {
  platform::Process& process = machine_.process;
  const std::optional<std::string> no87 = environment_value(process, "NO87");
  const bool software_only = no87.has_value();
  if (no87) {
    std::string_view value = *no87;
    // A blank value gives npos, which min cuts to the size, so the value becomes empty and nothing
    // is printed; "  x" prints "x".
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    if (!value.empty()) write_to_standard_output(std::string(value) + "\r\n");
  }
  // NO87 skips both tests even when its value is empty. Otherwise the program exits only if the
  // BIOS reports a coprocessor that then fails to answer.
  if (!software_only && process.coprocessor_reported() && !process.coprocessor_presence_test()) {
    write_to_standard_output("\r\nrun-time error R6002\r\n- floating point not loaded\r\n");
    process.exit(exit_floating_point_not_loaded);
  }
}

// Grows the block in two calls. The first asks for 0xFFFF paragraphs expecting refusal with error
// 8, because that answer carries the largest size available; being granted counts as an arena
// error. The second asks for exactly that size, say 0x9000, so another error 8 contradicts the
// first answer and is an arena error too.
Outcome<> Runtime::grow_memory() {
  platform::Process& process = machine_.process;
  const platform::ResizeAnswer first = process.resize_memory(largest_request);
  if (first.error_code == 0 || first.error_code == 7) return fail(error::dos_memory_arena_error);
  if (first.error_code != 8) return fail(error::far_heap_corrupt);
  const platform::ResizeAnswer second = process.resize_memory(first.largest_paragraphs);
  if (second.error_code == 7 || second.error_code == 8) return fail(error::dos_memory_arena_error);
  if (second.error_code != 0) return fail(error::far_heap_corrupt);
  return {};
}

// Also runs at each handler entry through the callback set in the constructor. With 1535 bytes
// free it fails, with 1536 it passes.
Outcome<> Runtime::check_stack() {
  if (machine_.process.free_stack_bytes() < frame_bytes) return fail(error::out_of_stack_space);
  return {};
}

}  // namespace trund
