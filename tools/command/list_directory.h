// The built-in command dir: a directory's entries with the DOS name each
// one is reached by (its alias where the host name is no DOS name) beside
// its host name, so that a user can see what to write in trund.cfg.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command/builtin_outcome.h"

namespace trund::interpreter {

// "dir" in any case.
bool is_dir_command(std::string_view name);

// arguments: the words after the command name: none (the current
// directory) or one DOS directory name. The listing goes to out.
BuiltinOutcome list_directory(const std::vector<std::string>& arguments, std::FILE* out);

}  // namespace trund::interpreter
