#include "services/platform/host/key_sequences.h"

#include <algorithm>
#include <array>
#include <optional>

#include "services/platform/host/cp437.h"

namespace trund::host {

namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t bell_byte = 0x07;

// The scan code of the US keyboard key that types each character from 20h
// to 7Eh (shifted or not).
constexpr std::array<std::uint8_t, 95> scan_of_printable = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

std::uint8_t printable_scan(std::uint8_t character) { return scan_of_printable[character - 0x20u]; }

constexpr DecodedKey esc_key{0x1B, 0x01};
constexpr DecodedKey backspace_key{0x08, 0x0E};

// A byte below 80h on its own (ESC excepted).
DecodedKey single_byte_key(std::uint8_t byte) {
  switch (byte) {
    case 0x00: return {0x00, 0x03};  // Ctrl+2 (Ctrl+@, Ctrl+Space)
    case 0x08:
    case 0x7F: return backspace_key;
    case 0x09: return {0x09, 0x0F};
    case 0x0D: return {0x0D, 0x1C};
    case 0x1C: return {0x1C, 0x2B};  // Ctrl+Backslash
    case 0x1D: return {0x1D, 0x1B};  // Ctrl+]
    case 0x1E: return {0x1E, 0x07};  // Ctrl+6
    case 0x1F: return {0x1F, 0x0C};  // Ctrl+-
    default: break;
  }
  if (byte < 0x20) return {byte, printable_scan(static_cast<std::uint8_t>('a' + byte - 1))};  // Ctrl+letter
  return {byte, printable_scan(byte)};
}

// Alt with a printable character: the letters and the punctuation keys
// give their own scan code, the digit row (1-0, -, =) its Alt codes
// 78h-83h; Alt+Space types a blank.
DecodedKey alt_key(std::uint8_t character) {
  if (character == ' ') return {0x20, 0x39};
  const std::uint8_t scan = printable_scan(character);
  if (scan >= 0x02 && scan <= 0x0D) return {0x00, static_cast<std::uint8_t>(scan + 0x76)};
  return {0x00, scan};
}

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta as Alt).
std::optional<Modifiers> modifiers_from(int parameter) {
  if (parameter < 1 || parameter > 16) return std::nullopt;
  const int bits = parameter - 1;
  return Modifiers{(bits & 1) != 0, (bits & 10) != 0, (bits & 4) != 0};
}

enum class PadKey { home, up, page_up, left, right, end, down, page_down, insert, del };

DecodedKey pad_key(PadKey key, Modifiers modifiers) {
  constexpr std::array<std::uint8_t, 10> plain = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
  constexpr std::array<std::uint8_t, 10> with_ctrl = {0x77, 0x8D, 0x84, 0x73, 0x74, 0x75, 0x91, 0x76, 0x92, 0x93};
  constexpr std::array<std::uint8_t, 10> with_alt = {0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3};
  const auto index = static_cast<std::size_t>(key);
  if (modifiers.alt) return {0x00, with_alt[index]};
  if (modifiers.ctrl) return {0x00, with_ctrl[index], true};
  return {0x00, plain[index], true};  // Shift does not change a cursor key's code
}

// F1-F12; Alt wins over Ctrl, Ctrl over Shift, as on the PC.
DecodedKey function_key(int number, Modifiers modifiers) {
  const auto code = [number](int first_ten, int eleven) {
    return static_cast<std::uint8_t>(number <= 10 ? first_ten + number - 1 : eleven + number - 11);
  };
  if (modifiers.alt) return {0x00, code(0x68, 0x8B)};
  if (modifiers.ctrl) return {0x00, code(0x5E, 0x89)};
  if (modifiers.shift) return {0x00, code(0x54, 0x87)};
  return {0x00, code(0x3B, 0x85)};
}

std::optional<PadKey> pad_key_of_final(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return PadKey::up;
    case 'B': return PadKey::down;
    case 'C': return PadKey::right;
    case 'D': return PadKey::left;
    case 'H': return PadKey::home;
    case 'F': return PadKey::end;
    default: return std::nullopt;
  }
}

// The key of "CSI n ~" (also the rxvt and Linux console numbers).
std::optional<DecodedKey> tilde_key(int number, Modifiers modifiers) {
  switch (number) {
    case 1:
    case 7: return pad_key(PadKey::home, modifiers);
    case 2: return pad_key(PadKey::insert, modifiers);
    case 3: return pad_key(PadKey::del, modifiers);
    case 4:
    case 8: return pad_key(PadKey::end, modifiers);
    case 5: return pad_key(PadKey::page_up, modifiers);
    case 6: return pad_key(PadKey::page_down, modifiers);
    default: break;
  }
  if (number >= 11 && number <= 15) return function_key(number - 10, modifiers);
  if (number >= 17 && number <= 21) return function_key(number - 11, modifiers);
  if (number == 23 || number == 24) return function_key(number - 12, modifiers);
  return std::nullopt;
}

// A cursor key or F1-F4 given by its final byte.
std::optional<DecodedKey> final_byte_key(std::uint8_t final_byte, Modifiers modifiers) {
  if (const auto pad = pad_key_of_final(final_byte)) return pad_key(*pad, modifiers);
  if (final_byte >= 'P' && final_byte <= 'S') return function_key(final_byte - 'P' + 1, modifiers);
  return std::nullopt;
}

// Numeric parameters separated by ';', empty ones as 1; none when the
// parameter bytes hold anything else (private markers, sub-parameters).
std::optional<std::vector<int>> numbers_of(std::span<const std::uint8_t> parameters) {
  std::vector<int> numbers;
  if (parameters.empty()) return numbers;
  int value = -1;
  for (const std::uint8_t byte : parameters) {
    if (byte == ';') {
      numbers.push_back(value < 0 ? 1 : value);
      value = -1;
    } else if (byte >= '0' && byte <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (byte - '0');
      if (value > 9999) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  numbers.push_back(value < 0 ? 1 : value);
  return numbers;
}

std::optional<DecodedKey> csi_key(const std::vector<int>& numbers, std::uint8_t final_byte) {
  if (numbers.size() > 2) return std::nullopt;
  const auto modifiers = modifiers_from(numbers.size() == 2 ? numbers[1] : 1);
  if (!modifiers) return std::nullopt;
  if (final_byte == '~') return numbers.empty() ? std::nullopt : tilde_key(numbers[0], *modifiers);
  if (!numbers.empty() && numbers[0] != 1) return std::nullopt;
  if (final_byte == 'Z') return DecodedKey{0x00, 0x0F};  // Shift+Tab
  return final_byte_key(final_byte, *modifiers);
}

KeyDecoding key_of(std::size_t consumed, DecodedKey key) { return {DecodeStep::key, consumed, key}; }
KeyDecoding dropped(std::size_t consumed) { return {DecodeStep::dropped, consumed, {}}; }
KeyDecoding incomplete() { return {DecodeStep::incomplete, 0, {}}; }

// An unfinished sequence: wait for the rest, or drop it once the input
// has paused.
KeyDecoding unfinished(std::size_t length, bool input_paused) {
  return input_paused ? dropped(length) : incomplete();
}

// "ESC [" and what follows.
KeyDecoding decode_csi(std::span<const std::uint8_t> bytes, bool input_paused) {
  if (bytes.size() == 2) return input_paused ? key_of(2, alt_key('[')) : incomplete();
  if (bytes[2] == '[') {  // the Linux console's F1-F5: "ESC [ [ A" to "ESC [ [ E"
    if (bytes.size() == 3) return unfinished(3, input_paused);
    if (bytes[3] >= 'A' && bytes[3] <= 'E') return key_of(4, function_key(bytes[3] - 'A' + 1, {}));
    return dropped(3);
  }
  // Only the first longest_dropped_run bytes can belong to the sequence,
  // so that it ends at the same byte however its bytes were read.
  const std::size_t limit = std::min(bytes.size(), longest_dropped_run);
  std::size_t end = 2;
  while (end < limit && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
  const std::size_t parameters_end = end;
  while (end < limit && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
  if (end == longest_dropped_run) return dropped(end);  // no final byte where one must be: junk
  if (end == bytes.size()) return unfinished(end, input_paused);
  const std::uint8_t final_byte = bytes[end];
  if (final_byte < 0x40 || final_byte > 0x7E) return dropped(end);  // broken off by another byte
  const std::size_t length = end + 1;
  if (length > longest_sequence) return dropped(length);  // longer than any key: a reply
  if (parameters_end != end) return dropped(length);      // intermediate bytes: no key
  const auto numbers = numbers_of(bytes.subspan(2, parameters_end - 2));
  if (!numbers) return dropped(length);
  const auto key = csi_key(*numbers, final_byte);
  return key ? key_of(length, *key) : dropped(length);
}

// "ESC O" (SS3) and what follows: cursor keys in application mode, F1-F4,
// with an optional modifier digit in front of the final byte.
KeyDecoding decode_ss3(std::span<const std::uint8_t> bytes, bool input_paused) {
  if (bytes.size() == 2) return input_paused ? key_of(2, alt_key('O')) : incomplete();
  std::size_t end = 2;
  int modifier = 1;
  if (bytes[end] >= '1' && bytes[end] <= '9') modifier = bytes[end++] - '0';
  if (end == bytes.size()) return unfinished(end, input_paused);
  const std::uint8_t final_byte = bytes[end];
  if (final_byte < 0x40 || final_byte > 0x7E) return dropped(end);
  const auto modifiers = modifiers_from(modifier);
  const auto key = modifiers ? final_byte_key(final_byte, *modifiers) : std::nullopt;
  return key ? key_of(end + 1, *key) : dropped(end + 1);
}

// The strings a terminal sends as replies, after ESC: OSC (']'), DCS ('P'),
// APC ('_'), PM ('^') and SOS ('X').
bool string_introducer(std::uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

// A reply string and what follows: never a key, dropped up to its end, BEL
// or ST ("ESC \\"). An ESC followed by anything else breaks the string off
// there and starts anew, so a key sent as an escape sequence still counts
// after a broken string. On its own, the introducer is Alt with it.
KeyDecoding decode_string(std::span<const std::uint8_t> bytes, bool input_paused) {
  if (bytes.size() == 2) return input_paused ? key_of(2, alt_key(bytes[1])) : incomplete();
  // As for a control sequence: only the first longest_dropped_run bytes.
  const std::size_t limit = std::min(bytes.size(), longest_dropped_run);
  for (std::size_t at = 2; at < limit; ++at) {
    if (bytes[at] == bell_byte) return dropped(at + 1);
    if (bytes[at] == escape && at + 1 < limit) return dropped(bytes[at + 1] == '\\' ? at + 2 : at);
  }
  if (limit == longest_dropped_run) return dropped(limit);
  return unfinished(bytes.size(), input_paused);
}

KeyDecoding decode_escape(std::span<const std::uint8_t> bytes, bool input_paused) {
  if (bytes.size() == 1) return input_paused ? key_of(1, esc_key) : incomplete();
  const std::uint8_t next = bytes[1];
  if (next == '[') return decode_csi(bytes, input_paused);
  if (next == 'O') return decode_ss3(bytes, input_paused);
  if (string_introducer(next)) return decode_string(bytes, input_paused);
  if (next >= 0x20 && next <= 0x7E) return key_of(2, alt_key(next));
  switch (next) {
    case 0x0D: return key_of(2, {0x00, 0x1C});  // Alt+Enter
    case 0x08:
    case 0x7F: return key_of(2, {0x00, 0x0E});  // Alt+Backspace
    case 0x09: return key_of(2, {0x00, 0xA5});  // Alt+Tab
    default: return key_of(1, esc_key);         // Esc; the next byte starts anew
  }
}

bool continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// A character from 80h on in UTF-8: the code page's byte for it, or
// dropped when the code page has none or the bytes are no valid UTF-8.
KeyDecoding decode_utf8(std::span<const std::uint8_t> bytes, bool input_paused) {
  const std::uint8_t lead = bytes[0];
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07u, smallest = 0x10000;
  } else {
    return dropped(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return input_paused ? dropped(i) : incomplete();
    if (!continuation(bytes[i])) return dropped(i);
    code_point = (code_point << 6) | (bytes[i] & 0x3Fu);
  }
  const bool valid = code_point >= smallest && code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
  const auto byte = valid ? cp437_byte_for(code_point) : std::nullopt;
  return byte ? key_of(length, {*byte, 0x00}) : dropped(length);
}

}  // namespace

KeyDecoding decode_front_key(std::span<const std::uint8_t> bytes, bool input_paused, bool utf8) {
  if (bytes.empty()) return incomplete();
  const std::uint8_t first = bytes[0];
  if (first == escape) return decode_escape(bytes, input_paused);
  if (first < 0x80) return key_of(1, single_byte_key(first));
  if (utf8) return decode_utf8(bytes, input_paused);
  return key_of(1, {first, 0x00});
}

std::vector<DecodedKey> decode_keys(std::span<const std::uint8_t> bytes, bool utf8) {
  std::vector<DecodedKey> keys;
  while (!bytes.empty()) {
    const KeyDecoding decoding = decode_front_key(bytes, true, utf8);
    if (decoding.step == DecodeStep::key) keys.push_back(decoding.key);
    bytes = bytes.subspan(decoding.consumed);
  }
  return keys;
}

}  // namespace trund::host
