// The interpreter's one argument: "/C " (either case of C) and the command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trund::interpreter {

// The words of the command after "/C ", split at blanks and tabs: the
// program name first, then its arguments, each byte as written. None when
// the tail does not begin with "/C ".
std::optional<std::vector<std::string>> command_words(std::string_view tail);

}  // namespace trund::interpreter
