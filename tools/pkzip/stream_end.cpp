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
constexpr std::array<std::uint16_t, 29> length_bases = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27,
                                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 30> distance_extra_bits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint16_t, 30> distance_bases = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

// What decoding a symbol tells: the bits it takes (its code and the extra
// bits after it) in the low six bits, what comes next in the flags, the
// count of extra bits, and from bit 16 on the symbol's value: a literal's
// byte, the least length that its code stands for, to which the extra
// bits add, or a distance's symbol. Six bits for the bits taken, although 28 is
// the most, so that a shift by them needs no masking on processors that
// shift by the count's low six bits.
using Decoded = std::uint32_t;
constexpr Decoded taken_mask = 63;
constexpr Decoded distance_follows = 1u << 6;
constexpr Decoded block_ends = 1u << 7;
constexpr Decoded not_allowed = 1u << 8;  // a symbol no stream may use, or no code at all
// In a table: the code is longer than the table's bits, so decoded bit by bit.
constexpr Decoded longer_code = 1u << 9;
constexpr unsigned extra_shift = 10;
constexpr Decoded extra_mask = 15;
// In a literal/length table: a whole match, its length less 3 in the
// value's low byte and its distance's symbol in the next, the extra bits
// those of the distance (see Code::fold_distances).
constexpr Decoded whole_match = 1u << 14;
// In a literal/length table: two literals, the first in the value's low
// byte (see Code::fold_literals).
constexpr Decoded two_literals = 1u << 15;
constexpr Decoded not_literal = distance_follows | block_ends | not_allowed | longer_code | whole_match;
constexpr unsigned value_shift = 16;

unsigned value_of(Decoded decoded) { return decoded >> value_shift; }
unsigned bits_taken(Decoded decoded) { return decoded & taken_mask; }

// The extra bits after the symbol's code, at the start of bits.
std::uint32_t extra_value(std::uint64_t bits, Decoded decoded) {
  const unsigned extra = decoded >> extra_shift & extra_mask;
  return static_cast<std::uint32_t>(bits >> (bits_taken(decoded) - extra)) & ((1u << extra) - 1);
}

constexpr Decoded with_extra(unsigned value, unsigned extra) {
  return value << value_shift | extra << extra_shift | extra;
}

// What each symbol tells, for codes whose symbols carry more than their
// number.
constexpr std::array<Decoded, litlen_symbols> litlen_kinds = [] {
  std::array<Decoded, litlen_symbols> kinds{};
  for (unsigned symbol = 0; symbol < end_of_block; ++symbol) kinds[symbol] = symbol << value_shift;
  kinds[end_of_block] = block_ends;
  for (unsigned symbol = first_length_symbol; symbol <= last_length_symbol; ++symbol) {
    const unsigned index = symbol - first_length_symbol;
    kinds[symbol] = distance_follows | with_extra(length_bases[index], length_extra_bits[index]);
  }
  for (unsigned symbol = last_length_symbol + 1; symbol < litlen_symbols; ++symbol) kinds[symbol] = not_allowed;
  return kinds;
}();
constexpr std::array<Decoded, distance_symbols> distance_kinds = [] {
  std::array<Decoded, distance_symbols> kinds{};
  for (unsigned symbol = 0; symbol <= last_distance_symbol; ++symbol) {
    kinds[symbol] = with_extra(symbol, distance_extra_bits[symbol]);
  }
  for (unsigned symbol = last_distance_symbol + 1; symbol < distance_symbols; ++symbol) kinds[symbol] = not_allowed;
  return kinds;
}();

// The stream read least significant bit first, as deflate packs it, from
// a word of up to 63 bits refilled by whole bytes. Beyond the stream's end
// it reads zero bytes, counted, so that a position past the end is seen.
class Bits {
 public:
  explicit Bits(std::span<const std::uint8_t> bytes)
      : begin_(bytes.data()), next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  // Fills the word to at least 56 bits; false once the bits already taken
  // reach beyond the stream's end.
  bool refill() {
    if (__builtin_expect(end_ - next_ >= 8, 1)) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, next_, sizeof bytes);
      if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
      word_ |= bytes << left_;
      next_ += (63 - left_) / 8;
      left_ |= 56;
      return true;
    }
    while (left_ <= 56) {
      if (next_ < end_) {
        word_ |= std::uint64_t{*next_++} << left_;
      } else {
        ++zeros_read_;
      }
      left_ += 8;
    }
    return !beyond_end();
  }
  unsigned left() const { return left_; }
  std::uint64_t word() const { return word_; }
  void consume(unsigned count) {
    word_ >>= count;
    left_ -= count;
  }
  // The next count bits (at most 32); the word must hold them.
  std::uint32_t take(unsigned count) {
    const auto value = static_cast<std::uint32_t>(word_ & ((std::uint64_t{1} << count) - 1));
    consume(count);
    return value;
  }
  // A field of up to 32 bits, refilling first.
  bool take_field(unsigned count, std::uint32_t& value) {
    if (left_ < count && !refill()) return false;
    value = take(count);
    return true;
  }
  void to_byte_boundary() { consume(left_ % 8); }
  // Passes over count whole bytes from a byte boundary; false when they
  // are not all there.
  bool skip_bytes(std::uint64_t count) {
    const std::uint64_t at = byte_position() + count;
    if (at > static_cast<std::uint64_t>(end_ - begin_)) return false;
    next_ = begin_ + at;
    word_ = 0;
    left_ = 0;
    zeros_read_ = 0;
    return true;
  }
  std::uint64_t position() const {
    return (static_cast<std::uint64_t>(next_ - begin_) + zeros_read_) * 8 - left_;
  }
  bool beyond_end() const { return position() > static_cast<std::uint64_t>(end_ - begin_) * 8; }
  // The byte at the position, which must be on a byte boundary.
  const std::uint8_t* byte_here() const { return begin_ + byte_position(); }

 private:
  std::uint64_t byte_position() const { return position() / 8; }

  const std::uint8_t* begin_;
  const std::uint8_t* next_;
  const std::uint8_t* end_;
  std::uint64_t word_ = 0;
  unsigned left_ = 0;
  std::uint64_t zeros_read_ = 0;
};

// A canonical Huffman code, decoded to what a symbol tells (see Decoded).
// Codes of up to table_bits bits are decoded by one look-up, longer ones
// (rare, being long) bit by bit.
class Code {
 public:
  static constexpr unsigned table_bits = 11;

  // False when the lengths are no code that a stream may use: more codes
  // than the lengths allow, or fewer, except a single code of one bit.
  // Lengths that are all zero make a code in which nothing can be decoded.
  // kinds: each symbol's extra bits and flags, none when empty.
  bool build(std::span<const std::uint8_t> lengths, std::span<const Decoded> kinds = {}) {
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
      sorted_[offsets[lengths[symbol]]++] = kinds.empty() ? symbol << value_shift : kinds[symbol];
    }
    table_.fill(longer_code);
    std::uint32_t code = 0;
    std::size_t index = 0;
    for (unsigned length = 1; length <= std::min(longest, table_bits); ++length) {
      for (unsigned i = 0; i < counts[length]; ++i, ++code, ++index) {
        const Decoded entry = sorted_[index] + length;
        for (std::uint32_t slot = reverse(code, length); slot < table_.size(); slot += 1u << length) {
          table_[slot] = entry;
        }
      }
      code <<= 1;
    }
    return true;
  }

  // Folds into this (a literal/length code's) table every literal that a
  // literal follows, both codes within the table's bits: the two are
  // decoded in one step. The slots are taken from the last, so that the
  // entry of the second literal, at a lower slot, is not a fold yet.
  void fold_literals() {
    for (std::size_t slot = table_.size(); slot-- > 0;) {
      const Decoded literal = table_[slot];
      if ((literal & not_literal) != 0) continue;
      const unsigned used = bits_taken(literal);
      const Decoded next = table_[slot >> used];
      if ((next & not_literal) != 0 || bits_taken(next) > table_bits - used) continue;
      table_[slot] = (value_of(literal) | value_of(next) << 8) << value_shift | two_literals | (used + bits_taken(next));
    }
  }

  // Folds into this (a literal/length code's) table every match whose
  // length code, its extra bits and its distance code all fit in the
  // table's bits: the entry then holds the length and the distance's
  // symbol and takes the distance's extra bits too, so that the match is
  // decoded in one step. Done after fold_literals(), which leaves lengths
  // as they are.
  void fold_distances(const Code& distance) {
    for (std::size_t slot = 0; slot < table_.size(); ++slot) {
      const Decoded length = table_[slot];
      if ((length & (not_literal | two_literals)) != distance_follows) continue;
      const unsigned used = bits_taken(length);
      if (used >= table_bits) continue;
      const Decoded match_distance = distance.look_up(slot >> used);
      if ((match_distance & (not_allowed | longer_code)) != 0) continue;
      const unsigned distance_extra = match_distance >> extra_shift & extra_mask;
      if (bits_taken(match_distance) - distance_extra > table_bits - used) continue;
      const unsigned whole_length = value_of(length) + extra_value(slot, length);
      table_[slot] = ((whole_length - 3) | value_of(match_distance) << 8) << value_shift | whole_match |
                     distance_extra << extra_shift | (used + bits_taken(match_distance));
    }
  }

  // What the table tells; with longer_code set, decode_long() tells.
  Decoded look_up(std::uint64_t bits) const { return table_[bits & (table_.size() - 1)]; }
  Decoded decode(std::uint64_t bits) const {
    const Decoded entry = look_up(bits);
    return (entry & longer_code) == 0 ? entry : decode_long(bits);
  }

  // A code longer than the table, decoded bit by bit.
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
    return not_allowed;
  }

 private:
  static std::uint32_t reverse(std::uint32_t code, unsigned length) {
    std::uint32_t reversed = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1) reversed = reversed << 1 | (code & 1);
    return reversed;
  }

  // Left unset until build(), which sets every slot of the table and the
  // entries of every symbol that has a code, the only ones read.
  std::array<Decoded, 1u << table_bits> table_;
  std::array<std::uint16_t, longest_code + 1> counts_{};
  std::array<Decoded, litlen_symbols> sorted_;  // by code
};

struct Codes {
  Code litlen;
  Code distance;
};

bool build_codes(Codes& codes, std::span<const std::uint8_t> litlen, std::span<const std::uint8_t> distance) {
  if (!codes.litlen.build(litlen, litlen_kinds) || !codes.distance.build(distance, distance_kinds)) return false;
  codes.litlen.fold_literals();
  codes.litlen.fold_distances(codes.distance);
  return true;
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
  std::uint32_t counts = 0;
  if (!bits.take_field(14, counts)) return false;
  const unsigned litlen_count = (counts & 31) + 257;
  const unsigned distance_count = (counts >> 5 & 31) + 1;
  const unsigned length_code_count = (counts >> 10) + 4;
  if (litlen_count > 286 || distance_count > 30) return false;
  constexpr std::array<std::uint8_t, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> length_code_lengths{};
  for (unsigned i = 0; i < length_code_count; ++i) {
    std::uint32_t length = 0;
    if (!bits.take_field(3, length)) return false;
    length_code_lengths[order[i]] = static_cast<std::uint8_t>(length);
  }
  Code length_code;
  if (!length_code.build(length_code_lengths)) return false;
  std::array<std::uint8_t, 286 + 30> lengths{};
  const unsigned total = litlen_count + distance_count;
  // A code length's code and its extra bits: 14 bits at most.
  constexpr unsigned longest_length_bits = 14;
  for (unsigned filled = 0; filled < total;) {
    if (bits.left() < longest_length_bits && !bits.refill()) return false;
    const Decoded decoded = length_code.decode(bits.word());
    if ((decoded & not_allowed) != 0) return false;
    bits.consume(bits_taken(decoded));
    const unsigned symbol = value_of(decoded);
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

// The bytes a stream must give, and how many of them it gave so far.
struct Expected {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t given;
};

std::uint64_t load_word(const std::uint8_t* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Whether the count bytes at to repeat those distance bytes before them,
// as a match copies them, one after the other: byte i of the match is
// byte i - distance of the output, which the bytes before it already
// equal, so comparing with the expected bytes is comparing with the copy.
// Compared a word at a time, the last word overlapping the one before or,
// for a short match, masked; room: the bytes readable from to on.
bool repeats(const std::uint8_t* to, std::size_t distance, std::size_t count, std::size_t room) {
  const std::uint8_t* from = to - distance;
  if (count < 8) {
    if (room < 8) return std::memcmp(to, from, count) == 0;
    const std::uint64_t differ = load_word(to) ^ load_word(from);
    return (differ & ((std::uint64_t{1} << (count * 8)) - 1)) == 0;
  }
  const std::uint64_t last_differ = load_word(to + count - 8) ^ load_word(from + count - 8);
  if (count <= 16) return ((load_word(to) ^ load_word(from)) | last_differ) == 0;
  for (std::size_t i = 0; i + 8 < count; i += 8) {
    if (load_word(to + i) != load_word(from + i)) return false;
  }
  return last_differ == 0;
}

// Decodes the symbols of a block up to and including its end, each
// compared with the bytes expected next: a literal must be the next byte,
// a match must repeat bytes already given, none from before the stream's
// start, and reach no further than the expected bytes. The word is
// refilled before a length or literal when it holds fewer bits than the
// longest one takes with its extra bits (20), and before a distance when
// fewer than the longest distance takes (28), so that a refill serves
// several symbols. Literals, the most common symbols, are told apart from
// the rest by one test.
bool decode_symbols(Bits& bits, const Codes& codes, Expected& expected) {
  // A literal or length with its extra bits, or a whole match in the
  // table, whichever may take more.
  constexpr unsigned longest_litlen_bits = std::max(longest_code + 5, Code::table_bits + 13);
  constexpr unsigned longest_distance_bits = longest_code + 13;
  const std::uint8_t* const bytes = expected.bytes;
  const std::size_t size = expected.size;
  std::size_t given = expected.given;
  for (;;) {
    if (bits.left() < longest_litlen_bits && !bits.refill()) return false;
    Decoded litlen = codes.litlen.look_up(bits.word());
    std::size_t length = 0;
    std::size_t back = 0;
    if ((litlen & whole_match) != 0) {
      length = (value_of(litlen) & 0xff) + 3;
      back = distance_bases[value_of(litlen) >> 8] + extra_value(bits.word(), litlen);
      bits.consume(bits_taken(litlen));
    } else {
      if ((litlen & not_literal) != 0) {
        if ((litlen & longer_code) != 0) litlen = codes.litlen.decode_long(bits.word());
        if ((litlen & not_allowed) != 0) return false;
        if ((litlen & block_ends) != 0) {
          bits.consume(bits_taken(litlen));
          expected.given = given;
          return !bits.beyond_end();
        }
      }
      if ((litlen & distance_follows) == 0) {
        bits.consume(bits_taken(litlen));
        if ((litlen & two_literals) != 0) {
          if (size - given < 2 || (bytes[given] | unsigned{bytes[given + 1]} << 8) != value_of(litlen)) return false;
          given += 2;
        } else {
          if (given == size || bytes[given] != value_of(litlen)) return false;
          ++given;
        }
        continue;
      }
      length = value_of(litlen) + extra_value(bits.word(), litlen);
      bits.consume(bits_taken(litlen));
      if (bits.left() < longest_distance_bits && !bits.refill()) return false;
      Decoded distance = codes.distance.look_up(bits.word());
      if ((distance & (not_allowed | longer_code)) != 0) {
        if ((distance & longer_code) != 0) distance = codes.distance.decode_long(bits.word());
        if ((distance & not_allowed) != 0) return false;
      }
      back = distance_bases[value_of(distance)] + extra_value(bits.word(), distance);
      bits.consume(bits_taken(distance));
    }
    if (back > given || length > size - given || !repeats(bytes + given, back, length, size - given)) return false;
    given += length;
  }
}

// On a copy of the reader, whose fields can then stay in registers: the
// tables' loads cannot be stores to it.
bool decode_block(Bits& bits, const Codes& codes, Expected& expected) {
  Bits local = bits;
  const bool whole = decode_symbols(local, codes, expected);
  bits = local;
  return whole;
}

bool decode_stored(Bits& bits, Expected& expected) {
  bits.to_byte_boundary();
  std::uint32_t lengths = 0;
  if (!bits.take_field(32, lengths)) return false;
  const std::uint32_t length = lengths & 0xffff;
  if ((length ^ 0xffff) != lengths >> 16 || bits.beyond_end()) return false;
  const std::uint8_t* const stored = bits.byte_here();
  if (!bits.skip_bytes(length) || length > expected.size - expected.given ||
      (length > 0 && std::memcmp(stored, expected.bytes + expected.given, length) != 0)) {
    return false;
  }
  expected.given += length;
  return true;
}

}  // namespace

std::optional<StreamEnd> find_stream_end(std::span<const std::uint8_t> stream,
                                        std::span<const std::uint8_t> made_from) {
  Bits bits(stream);
  Codes codes;
  Expected expected{made_from.data(), made_from.size(), 0};
  for (;;) {
    const std::uint64_t block_start = bits.position();
    std::uint32_t header = 0;
    if (!bits.take_field(3, header)) return std::nullopt;
    const bool final = (header & 1) != 0;
    const std::uint32_t type = header >> 1;
    bool whole = false;
    if (type == 0) {
      whole = decode_stored(bits, expected);
    } else if (type == 1) {
      whole = read_fixed_codes(codes) && decode_block(bits, codes, expected);
    } else if (type == 2) {
      whole = read_dynamic_codes(bits, codes) && decode_block(bits, codes, expected);
    }
    if (!whole) return std::nullopt;
    if (final) {
      // Nothing but the last byte's unused bits may follow.
      const std::uint64_t end = bits.position();
      if (expected.given != expected.size || (end + 7) / 8 != stream.size()) return std::nullopt;
      return StreamEnd{block_start, end};
    }
  }
}

}  // namespace trund::pkzip
