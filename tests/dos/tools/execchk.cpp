// EXECCHK INTERPRETER COMMAND: runs COMMAND (for "*", the value of the
// environment entry EXECCMD) through INTERPRETER with the
// DOS realisation of the seam's program and memory operations, in the
// order a command run takes them, and prints one line per answer: the
// file control blocks filled from the command's second and third words,
// the block made smaller, the child's end (or the DOS error), the block as
// the child left it (its size against the size it was left with, and its
// owner: the program, none, or another program), the block grown back.
// Nothing of the program's own survives the child unless the call keeps
// it: the lines after the child show that it does.
#include <string>
#include <string_view>
#include <vector>

#include "machine_report.h"
#include "services/platform/dos/dos_calls.h"
#include "services/platform/dos/dos_process.h"
#include "services/platform/dos/dos_programs.h"
#include "tool_support.h"

namespace {

using namespace trund;

void line(std::string_view text) {
  tool::print(text);
  tool::print("\r\n");
}

std::string block_text(const platform::FileControlBlock& block) {
  std::string text = tool::hex(block[0], 2) + " [";
  for (std::size_t i = 1; i <= 11; ++i) text.push_back(static_cast<char>(block[i]));
  return text + "]";
}

std::string owner_text(dos::DosProcess& process) {
  const std::uint16_t owner = process.memory_block_owner();
  if (owner == process.program_segment()) return "the program";
  return owner == 0 ? "none" : "another program";
}

std::string size_text(std::uint16_t paragraphs, std::uint16_t left) {
  if (paragraphs == left) return "as left";
  return paragraphs > left ? "larger" : "smaller";
}

}  // namespace

extern "C" int dos_main() {
  const std::string_view tail = tool::command_tail();
  const std::size_t blank = tail.find(' ');
  if (blank == std::string_view::npos) {
    line("EXECCHK interpreter command");
    return 1;
  }
  // A command longer than a tail can carry comes from EXECCMD.
  const std::string long_command = tool::environment_value("EXECCMD");
  const std::string_view command = tail.substr(blank + 1) == "*" ? std::string_view(long_command) : tail.substr(blank + 1);
  dos::DosProcess process;
  dos::DosPrograms programs;
  platform::ExecRequest request;
  request.interpreter_path = std::string(tail.substr(0, blank));
  request.command_tail.push_back(static_cast<std::uint8_t>(command.size() + 3));
  for (const char c : std::string_view("/C ")) request.command_tail.push_back(static_cast<std::uint8_t>(c));
  for (const char c : command) request.command_tail.push_back(static_cast<std::uint8_t>(c));
  request.command_tail.push_back(0x0D);
  const std::size_t program_end = command.find(' ');
  const std::string_view arguments = program_end == std::string_view::npos ? "" : command.substr(program_end);
  const platform::ParsedFileName first = programs.parse_file_name(arguments, 0x01);
  const platform::ParsedFileName second = programs.parse_file_name(arguments.substr(first.consumed), 0x01);
  request.first_block = first.block;
  request.second_block = second.block;
  line("fcb1 " + block_text(first.block));
  line("fcb2 " + block_text(second.block));

  // Between the block made smaller and grown again the heap has no room:
  // the answers are printed once the block is grown.
  const std::uint16_t block = process.memory_block_paragraphs();
  const platform::ResizeAnswer shrunk = process.resize_memory(process.data_and_stack_paragraphs());
  const std::uint16_t block_left = process.memory_block_paragraphs();
  const std::uint16_t given_back = static_cast<std::uint16_t>(block - block_left);
  const platform::Answer<platform::ChildEnd> answer = programs.execute(request);
  const std::uint16_t block_after_child = process.memory_block_paragraphs();
  const std::string owner_after_child = owner_text(process);
  platform::ResizeAnswer grown = process.resize_memory(block);
  const platform::ResizeAnswer first_growth = grown;
  if (grown.error_code == platform::dos_error::not_enough_memory) grown = process.resize_memory(grown.largest_paragraphs);

  line("shrunk " + tool::decimal(shrunk.error_code));
  line("given back " + tool::decimal(given_back));
  if (const auto* end = std::get_if<platform::ChildEnd>(&answer)) {
    line("child ended " + tool::decimal(end->exit_status));
  } else if (const auto* error = std::get_if<platform::DosError>(&answer)) {
    line("exec error " + tool::decimal(error->code));
  } else {
    line("exec critical error");
  }
  line("block after the child " + size_text(block_after_child, block_left) + ", owner " + owner_after_child);
  line("grown " + tool::decimal(first_growth.error_code));
  if (first_growth.error_code == platform::dos_error::not_enough_memory) {
    line("grown to the largest " + tool::decimal(grown.error_code) + " short by " +
         tool::decimal(block - first_growth.largest_paragraphs));
  }
  line("block " + std::string(process.memory_block_paragraphs() == block ? "whole" : "smaller") + ", owner " +
       owner_text(process));
  // The heap, the data and the stack are the program's again.
  std::vector<std::string> words = {"heap", "works"};
  line(words[0] + " " + words[1]);
  return 0;
}

void dos_arithmetic_fault() {
  tool::print("arithmetic fault\r\n");
  tool::exit(4);
}
