// The archiver's command line: "-a ARCHIVE FILE...".
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace trund::pkzip {

struct AddRequest {
  std::string archive;
  std::vector<std::string> files;
};

// Why a command line was refused, as a message for the user.
struct CommandLineError {
  std::string message;
};

inline constexpr const char* usage_line = "usage: pkzip -a ARCHIVE FILE...";

// The words after the program name. The option is "-a" in either case;
// every word after the archive is a file name, even one that begins with "-".
std::variant<AddRequest, CommandLineError> parse_command_line(const std::vector<std::string>& words);

}  // namespace trund::pkzip
