// The terminal's key decoder on any bytes: each step consumes what it
// says and never more than one sequence; every key is one a PC keyboard
// can give; an unfinished key waits only while more bytes may come; and
// how the bytes are cut into reads does not change the keys.
//
// Input: one byte of flags (bit 0: UTF-8 terminal; the other bits seed
// the read sizes), then the bytes the terminal sends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "invariant.h"
#include "services/key_decoding.h"
#include "services/platform/host/host_keyboard.h"
#include "services/platform/host/key_sequences.h"

namespace {

using trund::fuzz::require;
using namespace trund::host;

// The cursor block's keys, plain and with Ctrl: the keys that the
// enhanced keyboard gives with E0h.
bool cursor_block_scan(std::uint8_t scan) {
  constexpr std::uint8_t scans[] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53,
                                    0x73, 0x74, 0x75, 0x76, 0x77, 0x84, 0x8D, 0x91, 0x92, 0x93};
  return std::find(std::begin(scans), std::end(scans), scan) != std::end(scans);
}

// Shift, Ctrl, Alt and the lock keys give no key code of their own.
bool modifier_scan(std::uint8_t scan) {
  constexpr std::uint8_t scans[] = {0x1D, 0x2A, 0x36, 0x38, 0x3A, 0x45, 0x46};
  return std::find(std::begin(scans), std::end(scans), scan) != std::end(scans);
}

// A character and scan code that the PC BIOS gives for some key: scan
// codes go up to A6h; an extended key (character 0) has a scan code of a
// key that is no modifier; a character below 80h comes from a key of the
// main block (Esc 01h to Space 39h); one from 80h on is typed on the
// numeric pad with Alt and has scan code 0.
void require_valid_bios_key(const DecodedKey& key) {
  require(key.scan <= 0xA6, "a scan code the BIOS gives");
  if (key.grey) require(key.character == 0 && cursor_block_scan(key.scan), "grey only for the cursor block");
  if (key.character == 0) {
    require(key.scan != 0 && !modifier_scan(key.scan), "an extended key names a key");
  } else if (key.character < 0x80) {
    require(key.scan >= 0x01 && key.scan <= 0x39, "a character key of the main block");
  } else {
    require(key.scan == 0, "a character from 80h on comes from the numeric pad");
  }
}

// What the key gives through the BIOS functions and the key poll's
// decoding, with and without the enhanced keyboard.
void require_poll_result(const DecodedKey& key) {
  for (const bool enhanced : {false, true}) {
    const auto bios = bios_key(key, enhanced);
    if (!bios) {
      require(!enhanced && key.scan >= 0x85, "only the plain functions skip enhanced-only keys");
      continue;
    }
    const trund::DecodedKey polled = trund::decode_key(*bios, enhanced);
    require(!polled.poll_again, "no terminal key is Ctrl-Break");
    require(polled.bytes.size() <= 2, "a key text of at most two bytes");
    if (polled.bytes.size() == 2) {
      require(polled.bytes[0] == '\0' && trund::recognised_scan_code(static_cast<std::uint8_t>(polled.bytes[1])),
              "a two-byte key text is 00h and a recognised scan code");
    }
  }
}

bool same(const KeyDecoding& a, const KeyDecoding& b) {
  return a.step == b.step && a.consumed == b.consumed && (a.step != DecodeStep::key || a.key == b.key);
}

// One step of decoding at the front of the bytes, checked on its own.
KeyDecoding checked_step(std::span<const std::uint8_t> bytes, bool paused, bool utf8) {
  const KeyDecoding decoding = decode_front_key(bytes, paused, utf8);
  if (decoding.step == DecodeStep::incomplete) {
    require(!paused, "nothing waits once the input has paused");
    require(decoding.consumed == 0, "an unfinished key consumes nothing");
    require(bytes.size() < longest_dropped_run, "an unfinished run is shorter than the longest followed");
    return decoding;
  }
  require(decoding.consumed >= 1 && decoding.consumed <= bytes.size(), "a step consumes bytes that are there");
  require(decoding.consumed <= longest_dropped_run, "a step consumes at most one run");
  if (decoding.step == DecodeStep::key) {
    require(decoding.consumed <= longest_sequence, "a key is at most one sequence");
    require_valid_bios_key(decoding.key);
    require_poll_result(decoding.key);
  }
  if (!paused) {
    require(same(decoding, decode_front_key(bytes, true, utf8)), "a pause decides only unfinished keys");
    // Fewer bytes of the same input either wait for more or say the same:
    // every short prefix, and those around where the step ends.
    const auto require_prefix_agrees = [&](std::size_t length) {
      if (length == 0 || length >= bytes.size()) return;
      const KeyDecoding shorter = decode_front_key(bytes.first(length), false, utf8);
      require(shorter.step == DecodeStep::incomplete || same(shorter, decoding),
              "more bytes do not change a decided key");
    };
    for (std::size_t length = 1; length < longest_sequence + 2; ++length) require_prefix_agrees(length);
    for (const std::size_t length : {decoding.consumed - 1, decoding.consumed, decoding.consumed + 1}) {
      require_prefix_agrees(length);
    }
  }
  return decoding;
}

// The keys as a terminal reads them: the bytes come in reads of the given
// sizes, each decoded while more may come, and the rest once input pauses.
std::vector<DecodedKey> keys_in_reads(std::span<const std::uint8_t> bytes, std::uint8_t seed, bool utf8) {
  std::vector<DecodedKey> keys;
  std::vector<std::uint8_t> input;
  std::size_t next = 0;
  std::uint32_t state = seed;
  const auto decode = [&](bool paused) {
    std::size_t used = 0;
    while (used < input.size()) {
      const KeyDecoding decoding = checked_step(std::span(input).subspan(used), paused, utf8);
      if (decoding.step == DecodeStep::incomplete) break;
      if (decoding.step == DecodeStep::key) keys.push_back(decoding.key);
      used += decoding.consumed;
    }
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(used));
  };
  while (next < bytes.size()) {
    state = state * 1103515245u + 12345u;
    const std::size_t size = std::min<std::size_t>(1 + (state >> 16) % 40, bytes.size() - next);
    input.insert(input.end(), bytes.begin() + static_cast<std::ptrdiff_t>(next),
                 bytes.begin() + static_cast<std::ptrdiff_t>(next + size));
    next += size;
    decode(false);
  }
  decode(true);
  require(input.empty(), "a pause leaves no input undecided");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const std::vector<DecodedKey> read_in_pieces = keys_in_reads(bytes, static_cast<std::uint8_t>(data[0] >> 1), utf8);
  require(read_in_pieces == decode_keys(bytes, utf8), "the keys do not depend on how the bytes were read");
  return 0;
}
