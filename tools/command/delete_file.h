// The built-in commands del and erase: remove the one file that a DOS
// name names, resolved as trund resolves names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trund::interpreter {

// "del" or "erase" in any case.
bool is_delete_command(std::string_view name);

struct DeleteOutcome {
  int status;           // 0 when the file was removed
  std::string message;  // what to tell the user when it was not
};

// arguments: the words after the command name; exactly one is expected.
DeleteOutcome delete_file(const std::vector<std::string>& arguments);

}  // namespace trund::interpreter
