/*
 * Builds the null-terminated argument vector for execv and words the message when that fails.
 */
#include "command/run_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trund::interpreter {

std::string run_program(const std::string& path, const std::vector<std::string>& words) {
  std::vector<char*> arguments;
  arguments.reserve(words.size() + 1);
  // The pointers borrow from words; execv takes char* but leaves the strings unchanged.
  for (const auto& word : words) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);
  ::execv(path.c_str(), arguments.data());
  return "Cannot run " + words.front() + ": " + std::strerror(errno);
}

}  // namespace trund::interpreter
