// Running the program of a command in place of the interpreter, so that
// its exit status is the interpreter's.
#pragma once

#include <string>
#include <vector>

namespace trund::interpreter {

// Replaces this process with the program at path, its argument vector
// the command's words, its environment this one's. Returns only when the
// program could not be started, with the message to show.
std::string run_program(const std::string& path, const std::vector<std::string>& words);

}  // namespace trund::interpreter
