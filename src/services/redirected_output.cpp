#include "services/redirected_output.h"

#include <span>

namespace trund {

namespace {

// The smallest column above this one that is one more than a multiple of 8
// (9, 17, 25, ...), modulo 256.
std::uint8_t next_tab_stop(std::uint8_t column) {
  return static_cast<std::uint8_t>(((column + 7) & ~7) + 1);
}

}  // namespace

void RedirectedOutput::write_item(std::string_view bytes) {
  for (const char byte : bytes) write_character(static_cast<std::uint8_t>(byte));
}

void RedirectedOutput::write_character(std::uint8_t code) {
  std::uint8_t& column = state_.redirected_column;
  switch (code) {
    case 0x00:
      break;
    case 0x0A:
    case 0x0D:
      put(0x0D);
      put(0x0A);
      column = 1;
      break;
    case 0x0B:
    case 0x0C:
      put(code);
      column = 1;
      break;
    case 0x09:
      put(code);
      column = next_tab_stop(column);
      break;
    default:
      put(code);
      ++column;
      break;
  }
}

// The answer is not looked at: when the disk is full or the device refuses,
// the text is lost and the program goes on.
void RedirectedOutput::put(std::uint8_t byte) {
  static_cast<void>(handles_.write(platform::standard_output, std::span(&byte, 1)));
}

}  // namespace trund
