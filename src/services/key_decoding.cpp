#include "services/key_decoding.h"

namespace trund {

bool enhanced_keyboard(std::uint8_t keyboard_flags, std::uint8_t machine_model) {
  constexpr std::uint8_t enhanced_keyboard_bit = 0x10;
  return (keyboard_flags & enhanced_keyboard_bit) != 0 && (machine_model == 0xFE || machine_model <= 0xFC);
}

bool recognised_scan_code(std::uint8_t scan) {
  const auto within = [scan](std::uint8_t low, std::uint8_t high) { return scan >= low && scan <= high; };
  return scan == 0x03                             // Ctrl+2
         || scan == 0x0F                          // Shift+Tab
         || within(0x10, 0x19) || within(0x1E, 0x26) || within(0x2C, 0x32)  // Alt with a letter
         || within(0x3B, 0x44)                    // F1 to F10
         || within(0x47, 0x49) || scan == 0x4B || scan == 0x4D || within(0x4F, 0x53)  // cursor keys
         || within(0x54, 0x8C);  // shifted function keys, Ctrl cursor keys, Alt digits, F11, F12
}

DecodedKey decode_key(platform::Key key, bool enhanced) {
  if (key.character == 0 && key.scan == 0) return DecodedKey{.poll_again = true, .bytes = {}};
  const bool extended = key.character == 0 || (enhanced && (key.character == 0xE0 || key.character == 0xF0));
  if (extended) {
    if (!recognised_scan_code(key.scan)) return DecodedKey{};
    return DecodedKey{.poll_again = false, .bytes = std::string{'\0', static_cast<char>(key.scan)}};
  }
  if (key.character == 0xFD) return DecodedKey{};
  return DecodedKey{.poll_again = false, .bytes = std::string(1, static_cast<char>(key.character))};
}

}  // namespace trund
