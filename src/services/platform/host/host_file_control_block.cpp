/*
 * Cuts one DOS file name out of a text into the fixed fields of a file control block. One index
 * only moves forward: past separators when mode asks for it, past a drive prefix, through the name
 * and, after a dot, through the extension. Where it stops is handed back as consumed.
 */
#include "services/platform/host/host_file_control_block.h"

#include <algorithm>

namespace trund::host {

namespace {

constexpr std::uint8_t skip_leading_separators = 0x01;
constexpr std::size_t name_start = 1;
constexpr std::size_t name_length = 8;
constexpr std::size_t extension_start = 9;
constexpr std::size_t extension_length = 3;

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

bool is_separator(char byte) { return std::string_view(":.;,=+").find(byte) != std::string_view::npos; }

// A byte that ends a name or an extension.
bool ends_field(char byte) {
  // Where char is signed, bytes from 80h up are negative; without the cast they would compare
  // below 20h and end the name.
  return static_cast<unsigned char>(byte) <= 0x20 || std::string_view(".\"/\\[]:|<>+=;,").find(byte) != std::string_view::npos;
}

char upper(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte; }

// Reads one field from text at `at` into the block; bytes beyond the
// field's length are passed over.
void read_field(std::string_view text, std::size_t& at, platform::FileControlBlock& block, std::size_t start,
                std::size_t length) {
  std::size_t stored = 0;
  for (; at < text.size() && !ends_field(text[at]); ++at) {
    if (text[at] == '*') {
      std::fill(block.begin() + static_cast<std::ptrdiff_t>(start + stored),
                block.begin() + static_cast<std::ptrdiff_t>(start + length), '?');
      stored = length;
    } else if (stored < length) {
      block[start + stored++] = static_cast<std::uint8_t>(upper(text[at]));
    }
  }
}

}  // namespace

platform::ParsedFileName parse_file_control_block(std::string_view text, std::uint8_t mode) {
  platform::ParsedFileName parsed{};
  platform::FileControlBlock& block = parsed.block;
  std::fill(block.begin() + name_start, block.begin() + extension_start + extension_length, ' ');

  std::size_t at = 0;
  if ((mode & skip_leading_separators) != 0) {
    while (at < text.size() && (is_blank(text[at]) || is_separator(text[at]))) ++at;
  }
  const char first = at < text.size() ? upper(text[at]) : '\0';
  // The colon is required, so a lone "B" stays a name, while "b:" sets drive 2.
  if (first >= 'A' && first <= 'Z' && at + 1 < text.size() && text[at + 1] == ':') {
    block[0] = static_cast<std::uint8_t>(first - 'A' + 1);
    at += 2;
  }
  read_field(text, at, block, name_start, name_length);
  // Without a dot the extension stays blank; "A." also leaves it blank but consumes the dot.
  if (at < text.size() && text[at] == '.') {
    ++at;
    read_field(text, at, block, extension_start, extension_length);
  }
  parsed.consumed = at;
  return parsed;
}

}  // namespace trund::host
