#include "sim/sim_programs.h"

#include <algorithm>
#include <cctype>

namespace trund::sim {

namespace {

constexpr std::size_t name_field = 1;
constexpr std::size_t name_field_length = 11;

bool separates(char byte) { return byte == ' ' || byte == '\t'; }

}  // namespace

std::string StartedCommand::tail_text() const {
  const std::vector<std::uint8_t>& tail = request.command_tail;
  return std::string(tail.begin() + 1, tail.begin() + 1 + tail.front());
}

std::string block_name(const platform::FileControlBlock& block) {
  return std::string(block.begin() + name_field, block.begin() + name_field + name_field_length);
}

platform::ParsedFileName SimPrograms::parse_file_name(std::string_view text, std::uint8_t mode) {
  parse_calls.push_back({std::string(text), mode});
  std::size_t at = 0;
  if ((mode & 0x01) != 0) {
    while (at < text.size() && separates(text[at])) ++at;
  }
  platform::ParsedFileName parsed{};
  std::fill(parsed.block.begin() + name_field, parsed.block.begin() + name_field + name_field_length, ' ');
  std::size_t stored = 0;
  for (; at < text.size() && !separates(text[at]); ++at) {
    if (stored < name_field_length) {
      parsed.block[name_field + stored++] =
          static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(text[at])));
    }
  }
  parsed.consumed = at;
  return parsed;
}

platform::Answer<platform::ChildEnd> SimPrograms::execute(const platform::ExecRequest& request) {
  StartedCommand command{request, {}};
  for (std::size_t number = 0; number < command.machine.vectors.size(); ++number) {
    command.machine.vectors[number] = process_.interrupt_vector(static_cast<std::uint8_t>(number));
  }
  command.machine.ctrl_break = process_.ctrl_break;
  command.machine.block_paragraphs = process_.block_paragraphs;
  command.machine.free_paragraphs = process_.free_paragraphs;
  requested.push_back(std::move(command));

  ScriptedRun run;
  if (!script.empty()) {
    run = std::move(script.front());
    script.pop_front();
  }
  if (platform::succeeded(run.answer) && run.child) run.child();
  return run.answer;
}

}  // namespace trund::sim
