// Decoding what a terminal sends for keys (bytes, UTF-8 text and
// xterm-style escape sequences) into the PC keyboard's character and scan
// codes. Pure functions: bytes in, keys out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace trund::host {

struct DecodedKey {
  std::uint8_t character;
  std::uint8_t scan;
  // A key of the separate cursor block (arrows, Home, End, PgUp, PgDn,
  // Ins, Del and their Ctrl forms): the enhanced keyboard functions give
  // E0h as its character instead of 00h.
  bool grey = false;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

enum class DecodeStep {
  key,         // a key, made of the first `consumed` bytes
  dropped,     // the first `consumed` bytes are no key (junk, an unknown sequence)
  incomplete,  // the bytes begin a key that needs more of them
};

struct KeyDecoding {
  DecodeStep step;
  std::size_t consumed;
  DecodedKey key;
};

// How long the input must have been quiet before a lone ESC counts as the
// Esc key (and an unfinished sequence as junk) rather than the start of a
// sequence still arriving.
inline constexpr int escape_pause_milliseconds = 100;

// The longest sequence that can be a key; a longer one is junk.
inline constexpr std::size_t longest_sequence = 32;

// How far a sequence or string that is no key (a terminal's reply) is
// followed to find its end, so that it is dropped whole: a run that has
// not ended within this many bytes is dropped as far as that, and what
// follows is read anew. Every reply a terminal gives is far shorter.
inline constexpr std::size_t longest_dropped_run = 4096;

// Decodes the key at the front of the bytes. `input_paused`: no more bytes
// are coming for now, so an unfinished sequence is decided as it stands
// (a lone ESC is Esc, "ESC [" is Alt+[, anything else is dropped).
// `utf8`: bytes from 80h on are UTF-8 text (else each is a character).
KeyDecoding decode_front_key(std::span<const std::uint8_t> bytes, bool input_paused, bool utf8);

// Every key in the bytes, as when the input has paused after them.
std::vector<DecodedKey> decode_keys(std::span<const std::uint8_t> bytes, bool utf8);

}  // namespace trund::host
