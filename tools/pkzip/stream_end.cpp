#include "pkzip/stream_end.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

namespace trund::pkzip {
namespace {

constexpr unsigned longest_code = 15;
constexpr unsigned litlen_symbols = 288;
constexpr unsigned distance_symbols = 32;
constexpr unsigned end_of_block = 256;
constexpr unsigned first_length_symbol = 257;
constexpr unsigned last_length_symbol = 285;
constexpr unsigned last_distance_symbol = 29;

constexpr std::array<std::uint8_t, 29> length_extra_bits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> distance_extra_bits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The stream read least significant bit first, as deflate packs it.
class Bits {
 public:
  explicit Bits(std::span<const std::uint8_t> bytes) : bytes_(bytes), end_(std::uint64_t{bytes.size()} * 8) {}

  static constexpr unsigned peeked = 57;

  // The next `peeked` bits at least; zero beyond the stream's end.
  std::uint64_t peek() const {
    const std::size_t byte = static_cast<std::size_t>(position_ >> 3);
    std::uint64_t word = 0;
    if (byte + sizeof word <= bytes_.size()) {
      std::memcpy(&word, bytes_.data() + byte, sizeof word);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    } else {
      for (std::size_t i = byte; i < bytes_.size(); ++i) word |= std::uint64_t{bytes_[i]} << (8 * (i - byte));
    }
    return word >> (position_ & 7);
  }
  std::uint32_t take(unsigned count) {
    const auto value = static_cast<std::uint32_t>(peek() & ((std::uint64_t{1} << count) - 1));
    position_ += count;
    return value;
  }
  void skip(std::uint64_t count) { position_ += count; }
  void to_byte_boundary() { position_ = (position_ + 7) & ~std::uint64_t{7}; }
  bool beyond_end() const { return position_ > end_; }
  std::uint64_t position() const { return position_; }
  std::uint64_t end() const { return end_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t end_;
  std::uint64_t position_ = 0;
};

// A canonical Huffman code, decoded to a symbol and the bits it takes:
// its code and the extra bits that follow that symbol. Codes of up to
// table_bits bits are decoded by one look-up, longer ones (rare, being
// long) bit by bit.
class Code {
 public:
  static constexpr unsigned table_bits = 10;

  // A decoded symbol: symbol << 5 | bits taken; 0 for no code.
  using Decoded = std::uint32_t;
  static unsigned symbol(Decoded decoded) { return decoded >> 5; }
  static unsigned bits_taken(Decoded decoded) { return decoded & 31; }

  // False when the lengths are no code that a stream may use: more codes
  // than the lengths allow, or fewer, except a single code of one bit.
  // Lengths that are all zero make a code in which nothing can be decoded.
  // extra_bits: how many bits follow each symbol's code, from first_extra on.
  bool build(std::span<const std::uint8_t> lengths, std::span<const std::uint8_t> extra_bits = {},
             unsigned first_extra = 0) {
    std::array<std::uint16_t, longest_code + 1> counts{};
    for (const std::uint8_t length : lengths) ++counts[length];
    counts[0] = 0;
    int left = 1;
    unsigned longest = 0;
    for (unsigned length = 1; length <= longest_code; ++length) {
      left = left * 2 - counts[length];
      if (left < 0) return false;
      if (counts[length] != 0) longest = length;
    }
    if (left > 0 && longest > 1) return false;
    counts_ = counts;
    std::array<std::uint16_t, longest_code + 2> offsets{};
    for (unsigned length = 1; length <= longest_code; ++length) offsets[length + 1] = offsets[length] + counts[length];
    for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] == 0) continue;
      const unsigned extra =
          symbol >= first_extra && symbol - first_extra < extra_bits.size() ? extra_bits[symbol - first_extra] : 0;
      sorted_[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol << 5 | extra);
    }
    table_.fill(0);
    std::uint32_t code = 0;
    std::size_t index = 0;
    for (unsigned length = 1; length <= std::min(longest, table_bits); ++length) {
      for (unsigned i = 0; i < counts[length]; ++i, ++code, ++index) {
        const auto entry = static_cast<std::uint16_t>(sorted_[index] + length);
        for (std::uint32_t slot = reverse(code, length); slot < table_.size(); slot += 1u << length) {
          table_[slot] = entry;
        }
      }
      code <<= 1;
    }
    return true;
  }

  Decoded decode(std::uint64_t bits) const {
    const std::uint16_t entry = table_[bits & (table_.size() - 1)];
    return entry != 0 ? entry : decode_long(bits);
  }

 private:
  Decoded decode_long(std::uint64_t bits) const {
    std::uint32_t code = 0;
    std::uint32_t first = 0;
    std::uint32_t index = 0;
    for (unsigned length = 1; length <= longest_code; ++length, bits >>= 1) {
      code |= static_cast<std::uint32_t>(bits & 1);
      const std::uint32_t count = counts_[length];
      if (code - first < count) return sorted_[index + code - first] + length;
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return 0;
  }

  static std::uint32_t reverse(std::uint32_t code, unsigned length) {
    std::uint32_t reversed = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1) reversed = reversed << 1 | (code & 1);
    return reversed;
  }

  std::array<std::uint16_t, 1u << table_bits> table_{};
  std::array<std::uint16_t, longest_code + 1> counts_{};
  std::array<std::uint16_t, litlen_symbols> sorted_{};  // symbol << 5 | extra bits, by code
};

struct Codes {
  Code litlen;
  Code distance;
};

bool build_codes(Codes& codes, std::span<const std::uint8_t> litlen, std::span<const std::uint8_t> distance) {
  return codes.litlen.build(litlen, length_extra_bits, first_length_symbol) &&
         codes.distance.build(distance, distance_extra_bits);
}

bool read_fixed_codes(Codes& codes) {
  std::array<std::uint8_t, litlen_symbols> litlen{};
  std::fill(litlen.begin(), litlen.begin() + 144, 8);
  std::fill(litlen.begin() + 144, litlen.begin() + 256, 9);
  std::fill(litlen.begin() + 256, litlen.begin() + 280, 7);
  std::fill(litlen.begin() + 280, litlen.end(), 8);
  std::array<std::uint8_t, distance_symbols> distance{};
  distance.fill(5);
  return build_codes(codes, litlen, distance);
}

bool read_dynamic_codes(Bits& bits, Codes& codes) {
  const unsigned litlen_count = bits.take(5) + 257;
  const unsigned distance_count = bits.take(5) + 1;
  const unsigned length_code_count = bits.take(4) + 4;
  if (litlen_count > 286 || distance_count > 30) return false;
  constexpr std::array<std::uint8_t, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> length_code_lengths{};
  for (unsigned i = 0; i < length_code_count; ++i) length_code_lengths[order[i]] = static_cast<std::uint8_t>(bits.take(3));
  Code length_code;
  if (!length_code.build(length_code_lengths)) return false;
  std::array<std::uint8_t, 286 + 30> lengths{};
  const unsigned total = litlen_count + distance_count;
  for (unsigned filled = 0; filled < total;) {
    const Code::Decoded decoded = length_code.decode(bits.peek());
    if (decoded == 0 || bits.beyond_end()) return false;
    bits.skip(Code::bits_taken(decoded));
    const unsigned symbol = Code::symbol(decoded);
    if (symbol < 16) {
      lengths[filled++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    unsigned times = 0;
    if (symbol == 16) {
      if (filled == 0) return false;
      repeated = lengths[filled - 1];
      times = 3 + bits.take(2);
    } else {
      times = symbol == 17 ? 3 + bits.take(3) : 11 + bits.take(7);
    }
    if (filled + times > total) return false;
    std::fill_n(lengths.begin() + filled, times, repeated);
    filled += times;
  }
  if (lengths[end_of_block] == 0) return false;
  return build_codes(codes, std::span(lengths).first(litlen_count),
                     std::span(lengths).subspan(litlen_count, distance_count));
}

// Passes over the symbols of a block up to and including its end. The
// bits are taken from a word refilled whenever fewer are left than the
// longest symbol takes: a match's length code, its extra bits, its
// distance code and that code's extra bits, 48 bits at most.
bool skip_symbols(Bits& bits, const Codes& codes) {
  constexpr unsigned longest_symbol_bits = 48;
  std::uint64_t word = 0;
  unsigned left = 0;
  for (;;) {
    if (left < longest_symbol_bits) {
      if (bits.beyond_end()) return false;
      word = bits.peek();
      left = Bits::peeked;
    }
    const Code::Decoded litlen = codes.litlen.decode(word);
    const unsigned symbol = Code::symbol(litlen);
    unsigned taken = Code::bits_taken(litlen);
    if (symbol > end_of_block) {
      if (symbol > last_length_symbol) return false;
      const Code::Decoded distance = codes.distance.decode(word >> taken);
      if (distance == 0 || Code::symbol(distance) > last_distance_symbol) return false;
      taken += Code::bits_taken(distance);
    } else if (litlen == 0) {
      return false;
    }
    bits.skip(taken);
    if (symbol == end_of_block) return !bits.beyond_end();
    word >>= taken;
    left -= taken;
  }
}

bool skip_stored(Bits& bits) {
  bits.to_byte_boundary();
  const std::uint32_t length = bits.take(16);
  const std::uint32_t complement = bits.take(16);
  if ((length ^ 0xffff) != complement) return false;
  bits.skip(std::uint64_t{length} * 8);
  return !bits.beyond_end();
}

}  // namespace

std::optional<StreamEnd> find_stream_end(std::span<const std::uint8_t> stream) {
  Bits bits(stream);
  Codes codes;
  for (;;) {
    const std::uint64_t block_start = bits.position();
    const bool final = bits.take(1) == 1;
    const std::uint32_t type = bits.take(2);
    bool whole = false;
    if (type == 0) {
      whole = skip_stored(bits);
    } else if (type == 1) {
      whole = read_fixed_codes(codes) && skip_symbols(bits, codes);
    } else if (type == 2) {
      whole = read_dynamic_codes(bits, codes) && skip_symbols(bits, codes);
    }
    if (!whole) return std::nullopt;
    if (final) return StreamEnd{block_start, bits.position()};
  }
}

}  // namespace trund::pkzip
