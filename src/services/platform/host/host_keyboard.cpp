#include "services/platform/host/host_keyboard.h"

#include "services/platform/host/stdout_buffer.h"
#include "services/platform/host/terminal.h"

namespace trund::host {

namespace {

constexpr std::uint8_t enhanced_keyboard_flag = 0x10;  // bit 4 of 0040:0096h
constexpr std::uint8_t at_model = 0xFC;
constexpr std::uint8_t first_enhanced_only_scan = 0x85;

// A key wait asks again and again whether a key is waiting; a short rest
// when none is keeps it from holding a processor busy, and is too short to
// be noticed.
constexpr int idle_rest_milliseconds = 10;

}  // namespace

std::optional<platform::Key> bios_key(DecodedKey key, bool enhanced) {
  if (enhanced) return platform::Key{key.grey ? std::uint8_t{0xE0} : key.character, key.scan};
  if (key.scan >= first_enhanced_only_scan) return std::nullopt;
  return platform::Key{key.character, key.scan};
}

HostKeyboard::HostKeyboard(Terminal& terminal) : terminal_(terminal) {}

std::uint8_t HostKeyboard::keyboard_flags() { return enhanced_keyboard_flag; }

std::uint8_t HostKeyboard::machine_model() { return at_model; }

bool HostKeyboard::usable_key_waiting(bool enhanced) {
  while (const auto key = terminal_.peek_key()) {
    if (bios_key(*key, enhanced)) return true;
    terminal_.drop_key();
  }
  return false;
}

bool HostKeyboard::key_waiting(bool enhanced) {
  stdout_buffer::flush();
  if (usable_key_waiting(enhanced)) return true;
  terminal_.wait_for_input(idle_rest_milliseconds);
  return usable_key_waiting(enhanced);
}

platform::Key HostKeyboard::take_key(bool enhanced) {
  stdout_buffer::flush();
  while (const auto key = terminal_.wait_key()) {
    terminal_.drop_key();
    if (const auto answer = bios_key(*key, enhanced)) return *answer;
  }
  return {0x00, 0x00};
}

}  // namespace trund::host
