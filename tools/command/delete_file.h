// The built-in commands del and erase: remove the one file that a DOS
// name names, resolved as trund resolves names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command/builtin_outcome.h"

namespace trund::interpreter {

// "del" or "erase" in any case.
bool is_delete_command(std::string_view name);

// arguments: the words after the command name; exactly one is expected.
BuiltinOutcome delete_file(const std::vector<std::string>& arguments);

}  // namespace trund::interpreter
