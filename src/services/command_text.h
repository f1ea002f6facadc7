// What a command run hands to the interpreter: the command tail and the
// interpreter's path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/text.h"

namespace trund {

// The command tail: length byte, "/C ", the command, 0Dh. Raises 5 for a
// command of more than 124 bytes.
Outcome<std::vector<std::uint8_t>> command_tail(const Text& command);
// COMSPEC's value (environment_value), else "\COMMAND.COM".
std::string interpreter_path(const std::optional<std::string>& comspec);

}  // namespace trund
