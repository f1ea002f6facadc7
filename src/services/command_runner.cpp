#include "services/command_runner.h"

#include <algorithm>
#include <string_view>
#include <variant>

#include "services/ctrl_break.h"
#include "services/environment_value.h"
#include "services/failure.h"
#include "services/interrupt_vectors.h"
#include "services/memory_block.h"

namespace trund {

namespace {

// Function 29h: skip leading separators.
constexpr std::uint8_t skip_leading_separators = 0x01;

// A resize refused for another reason than lack of memory.
Failure memory_bookkeeping_damaged(std::uint16_t dos_code) {
  return fail(dos_code == platform::dos_error::memory_blocks_damaged ? error::dos_memory_arena_error
                                                                     : error::far_heap_corrupt);
}

// The command after its first word, the program name.
std::string_view after_program_name(std::string_view command) {
  const std::size_t name = command.find_first_not_of(" \t");
  if (name == std::string_view::npos) return {};
  const std::size_t after = command.find_first_of(" \t", name);
  return after == std::string_view::npos ? std::string_view() : command.substr(after);
}

// The second and third words of the command, as function 29h reads them.
void fill_file_control_blocks(platform::Programs& programs, std::string_view command,
                              platform::ExecRequest& request) {
  const std::string_view arguments = after_program_name(command);
  const platform::ParsedFileName first = programs.parse_file_name(arguments, skip_leading_separators);
  request.first_block = first.block;
  const platform::ParsedFileName second =
      programs.parse_file_name(arguments.substr(first.consumed), skip_leading_separators);
  request.second_block = second.block;
}

// The exec answer: the child's exit status, or the failure to start it.
Outcome<std::uint8_t> exit_status_of(const platform::Answer<platform::ChildEnd>& answer) {
  if (const auto* end = std::get_if<platform::ChildEnd>(&answer)) return end->exit_status;
  const auto* refused = std::get_if<platform::DosError>(&answer);
  if (refused != nullptr && refused->code == platform::dos_error::not_enough_memory) return fail(error::out_of_memory);
  // Any other refusal, and a critical error met while loading the
  // interpreter (a drive not ready), mean it could not be started.
  return fail(error::illegal_function_call);
}

}  // namespace

CommandRunner::CommandRunner(platform::Process& process, platform::Programs& programs, Console& console,
                             SystemSettings& settings)
    : process_(process), programs_(programs), console_(console), settings_(settings) {}

Outcome<std::uint8_t> CommandRunner::run_command(const Text& command) {
  platform::ExecRequest request;
  Outcome<std::vector<std::uint8_t>> tail = command_tail(command);
  if (!tail) return tail.failure();
  request.command_tail = *std::move(tail);
  request.interpreter_path = interpreter_path(environment_value(process_, "COMSPEC"));
  const Outcome<MemoryGivenBack> given_back = hand_over();
  if (!given_back) return given_back.failure();
  fill_file_control_blocks(programs_, command.bytes(), request);
  const platform::Answer<platform::ChildEnd> answer = programs_.execute(request);
  if (const Outcome<> taken_back = take_back(*given_back); !taken_back) return taken_back.failure();
  return exit_status_of(answer);
}

Outcome<CommandRunner::MemoryGivenBack> CommandRunner::hand_over() {
  const Outcome<MemoryGivenBack> given_back = give_back_memory();
  if (!given_back) return given_back;
  ctrl_break::give_back(process_, settings_);
  vectors::give_to_child(process_, settings_);
  console_.console_hand_over();
  return given_back;
}

Outcome<> CommandRunner::take_back(MemoryGivenBack given_back) {
  vectors::take_back_from_child(process_, settings_);
  console_.console_take_back();
  ctrl_break::take_over(process_, settings_);
  return take_back_memory(given_back);
}

Outcome<CommandRunner::MemoryGivenBack> CommandRunner::give_back_memory() {
  const std::uint16_t block = process_.memory_block_paragraphs();
  // The texts in use are moved together behind the data segment and the
  // stack; only what lies beyond them is spare.
  const std::uint32_t in_use = memory_block::paragraphs_in_use(process_);
  if (block <= in_use) return MemoryGivenBack{block, 0};
  // Making a block smaller never lacks memory: any refusal is damage.
  const platform::ResizeAnswer answer = process_.resize_memory(static_cast<std::uint16_t>(in_use));
  if (answer.error_code != 0) return memory_bookkeeping_damaged(answer.error_code);
  if (const Outcome<> fitted = memory_block::fit_text_store(process_); !fitted) return fitted.failure();
  return MemoryGivenBack{process_.memory_block_paragraphs(), static_cast<std::uint16_t>(block - in_use)};
}

Outcome<> CommandRunner::take_back_memory(MemoryGivenBack given_back) {
  // A block a child freed or cut may still be grown, though DOS counts it
  // free or another's: it is checked before it is asked for.
  if (const Outcome<> own = memory_block::check_block_after_child(process_, given_back.block_left); !own) return own;
  if (given_back.paragraphs != 0) {
    if (const Outcome<> grown = grow_memory(given_back.paragraphs); !grown) return grown;
  }
  // The text store is what was really taken back.
  return memory_block::fit_text_store(process_);
}

Outcome<> CommandRunner::grow_memory(std::uint16_t paragraphs_given_back) {
  const std::uint16_t block = process_.memory_block_paragraphs();
  const std::uint32_t grown = std::uint32_t{block} + paragraphs_given_back;
  const auto wanted = static_cast<std::uint16_t>(std::min<std::uint32_t>(grown, 0xFFFF));
  platform::ResizeAnswer answer = process_.resize_memory(wanted);
  if (answer.error_code == platform::dos_error::not_enough_memory) {
    // A child left memory in use: take what is left, but never less than
    // the block holds now, which would give away texts in use.
    if (answer.largest_paragraphs < block) return fail(error::out_of_memory);
    answer = process_.resize_memory(answer.largest_paragraphs);
    if (answer.error_code == platform::dos_error::not_enough_memory) return fail(error::out_of_memory);
  }
  if (answer.error_code != 0) return memory_bookkeeping_damaged(answer.error_code);
  return {};
}

}  // namespace trund
