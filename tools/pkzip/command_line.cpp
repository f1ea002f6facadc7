/*
 * Checks the words in order, first the command, then the archive, then the files, so that the
 * first fault found decides the message.
 */
#include "pkzip/command_line.h"

namespace trund::pkzip {

std::variant<AddRequest, CommandLineError> parse_command_line(const std::vector<std::string>& words) {
  if (words.empty()) return CommandLineError{"nothing to do"};
  if (words[0] != "-a" && words[0] != "-A") {
    if (!words[0].empty() && words[0][0] == '-') return CommandLineError{"unknown option " + words[0]};
    return CommandLineError{"the only command is -a (add files)"};
  }
  if (words.size() < 2) return CommandLineError{"no archive named"};
  // An AddRequest therefore names at least one file.
  if (words.size() < 3) return CommandLineError{"no file named to add"};
  return AddRequest{words[1], std::vector<std::string>(words.begin() + 2, words.end())};
}

}  // namespace trund::pkzip
