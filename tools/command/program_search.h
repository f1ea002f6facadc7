// Where the interpreter finds a program named without a directory.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/search_memory.h"

namespace trund::interpreter {

// The places searched, in order: the working directory, each directory of
// PATH (a relative one taken from the working directory, empty ones
// passed over), then the interpreter's own directory; each only where it
// first comes.
std::vector<std::string> search_directories(const std::string& working_directory,
                                            std::optional<std::string_view> path_variable,
                                            const std::string& own_directory);

// Why the programs of a directory are not run by name alone; none when
// they may be.
using PassOver = std::function<std::optional<std::string>(const std::string& directory)>;

struct ProgramSearch {
  std::optional<std::string> found;
  std::vector<std::string> passed_over;  // "FILE: why", for each program found and not run
};

// The first directory's entry that name matches (exactly, else ignoring
// ASCII case), that is an executable regular file and whose directory is
// not passed over; none when no directory has one. A directory without
// such a program is not looked into again under another name (the same
// device and inode). A directory that memory knows, unchanged, to hold
// no entry of the name is not listed; one listed and found to hold none
// is learnt.
ProgramSearch find_program(std::string_view name, const std::vector<std::string>& directories,
                           const PassOver& pass_over, SearchMemory& memory);

// Whether the search must pass over directories that others could have
// put a program in: when running as root, or when the working directory
// can be changed by another user. The working directory is then passed
// over, and so is a directory of PATH that others can change.
bool search_is_guarded(uid_t user, const std::string& working_directory);

// The rule above for one directory of a guarded search.
std::optional<std::string> guarded_pass_over(const std::string& directory, const std::string& working_directory,
                                             uid_t user);

// True for an executable regular file (a link to one counts).
bool is_runnable(const std::string& path);

}  // namespace trund::interpreter
