// Where the interpreter finds a program named without a directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trund::interpreter {

// The places searched, in order: the working directory, each directory of
// PATH (a relative one taken from the working directory, empty ones
// passed over), then the interpreter's own directory; each only where it
// first comes.
std::vector<std::string> search_directories(const std::string& working_directory,
                                            std::optional<std::string_view> path_variable,
                                            const std::string& own_directory);

// The first directory's entry that name matches (exactly, else ignoring
// ASCII case) and that is an executable regular file; none when no
// directory has one. A directory reached again under another name (the
// same device and inode) is not looked into again.
std::optional<std::string> find_program(std::string_view name, const std::vector<std::string>& directories);

// True for an executable regular file (a link to one counts).
bool is_runnable(const std::string& path);

}  // namespace trund::interpreter
