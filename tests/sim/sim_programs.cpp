#include "sim/sim_programs.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace trund::sim {

namespace {

constexpr std::size_t drive_field = 0;
constexpr std::size_t name_field = 1;
constexpr std::size_t name_length = 8;
constexpr std::size_t extension_field = 9;
constexpr std::size_t extension_length = 3;
constexpr std::size_t name_field_length = name_length + extension_length;

// Skipped before the word when the mode asks for it.
bool separates(char byte) { return std::string_view(" \t:.;,=+").find(byte) != std::string_view::npos; }

// Ends a name or an extension. The backslash does not: DOSBox's DOS keeps
// it in the name.
bool terminates(char byte) {
  return static_cast<unsigned char>(byte) <= ' ' || std::string_view(".\"/[]:|<>+=;,").find(byte) != std::string_view::npos;
}

// Fills `length` bytes of the field from the text: upper case, a '*'
// fills the rest with '?' and passes the rest of the field's text; at most
// `length` bytes are taken, and the text after them is left.
std::size_t fill_field(std::string_view text, std::size_t at, std::uint8_t* field, std::size_t length) {
  std::size_t stored = 0;
  while (at < text.size() && stored < length && !terminates(text[at])) {
    if (text[at] == '*') {
      while (stored < length) field[stored++] = '?';
      while (at < text.size() && !terminates(text[at])) ++at;
      break;
    }
    field[stored++] = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(text[at++])));
  }
  return at;
}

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
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if ((mode & 0x01) != 0) {
    while (at < text.size() && separates(text[at])) ++at;
  }
  platform::ParsedFileName parsed{};
  std::fill(parsed.block.begin() + name_field, parsed.block.begin() + name_field + name_field_length, ' ');
  if (at + 1 < text.size() && text[at + 1] == ':') {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
    if (drives.find(letter) != std::string::npos) parsed.block[drive_field] = static_cast<std::uint8_t>(letter - 'A' + 1);
    at += 2;
  }
  at = fill_field(text, at, parsed.block.data() + name_field, name_length);
  if (at < text.size() && text[at] == '.') {
    at = fill_field(text, at + 1, parsed.block.data() + extension_field, extension_length);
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
  if (!platform::succeeded(run.answer)) return run.answer;
  if (run.child) run.child();
  process_.child_ends(run.stays_resident);
  return run.answer;
}

}  // namespace trund::sim
