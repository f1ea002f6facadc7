#include "services/command_text.h"

#include <string_view>

#include "services/failure.h"

namespace trund {

namespace {

// The tail's length byte counts "/C " and the command, and DOS gives a
// tail at most 127 bytes before its carriage return.
constexpr std::size_t longest_command = 124;
constexpr std::string_view interpreter_switch = "/C ";
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::string_view default_interpreter = "\\COMMAND.COM";

}  // namespace

Outcome<std::vector<std::uint8_t>> command_tail(const Text& command) {
  if (command.length() > longest_command) return fail(error::illegal_function_call);
  std::vector<std::uint8_t> tail;
  tail.reserve(1 + interpreter_switch.size() + command.length() + 1);
  tail.push_back(static_cast<std::uint8_t>(interpreter_switch.size() + command.length()));
  tail.insert(tail.end(), interpreter_switch.begin(), interpreter_switch.end());
  tail.insert(tail.end(), command.bytes().begin(), command.bytes().end());
  tail.push_back(carriage_return);
  return tail;
}

std::string interpreter_path(const std::optional<std::string>& comspec) {
  return comspec.value_or(std::string(default_interpreter));
}

}  // namespace trund
