// The built-in command dir: a directory's entries with the DOS name each
// one is reached by (its alias where the host name is no DOS name) beside
// its host name, so that a user can see what to write in trund.cfg.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace trund::interpreter {

// "dir" in any case.
bool is_dir_command(std::string_view name);

struct ListingOutcome {
  int status;           // 0 when the listing was written
  std::string message;  // what to tell the user when it was not
};

// arguments: the words after the command name: none (the current
// directory) or one DOS directory name. The listing goes to out.
ListingOutcome list_directory(const std::vector<std::string>& arguments, std::FILE* out);

}  // namespace trund::interpreter
