/*
 * Checks for the three-byte prefix, then gathers bytes into words, a run of separators making no
 * empty ones.
 */
#include "command/command_tail.h"

namespace trund::interpreter {

std::optional<std::vector<std::string>> command_words(std::string_view tail) {
  if (tail.size() < 3 || tail[0] != '/' || (tail[1] != 'C' && tail[1] != 'c') || tail[2] != ' ') {
    return std::nullopt;
  }
  std::vector<std::string> words;
  std::string word;
  for (const char byte : tail.substr(3)) {
    if (byte == ' ' || byte == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has unspecified contents, so it is emptied before the next word.
      word.clear();
    } else {
      word.push_back(byte);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace trund::interpreter
