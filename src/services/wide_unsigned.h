// Exact unsigned arithmetic wider than the machine's, for turning Singles
// into digits and number text into Singles without any rounding on the way.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>

namespace trund {

__extension__ typedef unsigned __int128 Unsigned128;

// An unsigned integer of 256 bits. Arithmetic wraps modulo 2^256; every
// caller keeps its values far below that.
class WideUnsigned {
 public:
  static constexpr int bits = 256;

  constexpr WideUnsigned() = default;
  constexpr explicit WideUnsigned(std::uint64_t value) : limbs_{value, 0, 0, 0} {}
  constexpr explicit WideUnsigned(Unsigned128 value)
      : limbs_{static_cast<std::uint64_t>(value), static_cast<std::uint64_t>(value >> 64), 0, 0} {}

  constexpr WideUnsigned& operator*=(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs_) {
      const Unsigned128 product = Unsigned128{limb} * factor + carry;
      limb = static_cast<std::uint64_t>(product);
      carry = static_cast<std::uint64_t>(product >> 64);
    }
    return *this;
  }

  constexpr WideUnsigned& operator+=(const WideUnsigned& other) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limb_count; ++i) {
      const Unsigned128 sum = Unsigned128{limbs_[i]} + other.limbs_[i] + carry;
      limbs_[i] = static_cast<std::uint64_t>(sum);
      carry = static_cast<std::uint64_t>(sum >> 64);
    }
    return *this;
  }

  constexpr WideUnsigned& operator-=(const WideUnsigned& other) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < limb_count; ++i) {
      const std::uint64_t subtrahend = other.limbs_[i] + borrow;
      const bool wraps = subtrahend < borrow || limbs_[i] < subtrahend;
      limbs_[i] -= subtrahend;
      borrow = wraps ? 1 : 0;
    }
    return *this;
  }

  constexpr WideUnsigned& operator<<=(int shift) {
    const auto limb_shift = static_cast<std::size_t>(shift / 64);
    const int bit_shift = shift % 64;
    for (std::size_t i = limb_count; i-- > 0;) {
      std::uint64_t limb = 0;
      if (i >= limb_shift) {
        limb = limbs_[i - limb_shift] << bit_shift;
        if (bit_shift != 0 && i > limb_shift) limb |= limbs_[i - limb_shift - 1] >> (64 - bit_shift);
      }
      limbs_[i] = limb;
    }
    return *this;
  }

  constexpr WideUnsigned& operator>>=(int shift) {
    const auto limb_shift = static_cast<std::size_t>(shift / 64);
    const int bit_shift = shift % 64;
    for (std::size_t i = 0; i < limb_count; ++i) {
      std::uint64_t limb = 0;
      if (i + limb_shift < limb_count) {
        limb = limbs_[i + limb_shift] >> bit_shift;
        if (bit_shift != 0 && i + limb_shift + 1 < limb_count) {
          limb |= limbs_[i + limb_shift + 1] << (64 - bit_shift);
        }
      }
      limbs_[i] = limb;
    }
    return *this;
  }

  // Divides in place by a divisor above 0 and gives the remainder.
  constexpr std::uint64_t divide(std::uint64_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limb_count; i-- > 0;) {
      if (remainder == 0 && limbs_[i] < divisor) {  // the leading limbs: nothing to divide yet
        remainder = limbs_[i];
        limbs_[i] = 0;
        continue;
      }
      const Unsigned128 current = (Unsigned128{remainder} << 64) | limbs_[i];
      limbs_[i] = static_cast<std::uint64_t>(current / divisor);
      remainder = static_cast<std::uint64_t>(current % divisor);
    }
    return remainder;
  }

  friend constexpr WideUnsigned operator<<(WideUnsigned value, int shift) { return value <<= shift; }
  friend constexpr WideUnsigned operator>>(WideUnsigned value, int shift) { return value >>= shift; }

  friend constexpr bool operator==(const WideUnsigned&, const WideUnsigned&) = default;
  friend constexpr std::strong_ordering operator<=>(const WideUnsigned& a, const WideUnsigned& b) {
    for (std::size_t i = limb_count; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }

  constexpr bool is_zero() const { return *this == WideUnsigned(); }

  // The number of bits needed to write the value (0 for zero).
  constexpr int bit_width() const {
    for (std::size_t i = limb_count; i-- > 0;) {
      if (limbs_[i] != 0) return static_cast<int>(i * 64 + std::bit_width(limbs_[i]));
    }
    return 0;
  }

  constexpr bool bit(int index) const {
    return ((limbs_[static_cast<std::size_t>(index / 64)] >> (index % 64)) & 1) != 0;
  }

  // Whether any bit below index is set.
  constexpr bool any_bit_below(int index) const {
    const auto whole_limbs = static_cast<std::size_t>(index / 64);
    for (std::size_t i = 0; i < whole_limbs; ++i) {
      if (limbs_[i] != 0) return true;
    }
    const int rest = index % 64;
    return rest != 0 && (limbs_[whole_limbs] & ((std::uint64_t{1} << rest) - 1)) != 0;
  }

  // The 64 bits from bit index upwards.
  constexpr std::uint64_t bits_from(int index) const {
    const auto limb = static_cast<std::size_t>(index / 64);
    const int offset = index % 64;
    if (limb >= limb_count) return 0;
    std::uint64_t result = limbs_[limb] >> offset;
    if (offset != 0 && limb + 1 < limb_count) result |= limbs_[limb + 1] << (64 - offset);
    return result;
  }

 private:
  static constexpr std::size_t limb_count = bits / 64;
  std::array<std::uint64_t, limb_count> limbs_{};  // least significant first
};

// 5^0 to 5^63, exactly.
inline constexpr std::array<WideUnsigned, 64> powers_of_five = [] {
  std::array<WideUnsigned, 64> powers{};
  powers[0] = WideUnsigned(std::uint64_t{1});
  for (std::size_t n = 1; n < powers.size(); ++n) {
    powers[n] = powers[n - 1];
    powers[n] *= 5;
  }
  return powers;
}();

}  // namespace trund
