// Exact unsigned arithmetic wider than the machine's, for turning Singles
// into digits and number text into Singles without any rounding on the way.
// It works in 32-bit limbs with 64-bit intermediates, so no step needs an
// integer type wider than 64 bits.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>

namespace trund {

// An unsigned integer of 256 bits. Arithmetic wraps modulo 2^256; every
// caller keeps its values far below that.
class WideUnsigned {
 public:
  static constexpr int bits = 256;

  constexpr WideUnsigned() = default;
  constexpr explicit WideUnsigned(std::uint64_t value)
      : limbs_{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)} {}

  constexpr WideUnsigned& operator*=(std::uint32_t factor) {
    // The limbs above the used ones stay 0 but for the last carry.
    const std::size_t used = used_limbs();
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < used; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (used < limb_count) limbs_[used] = static_cast<std::uint32_t>(carry);
    return *this;
  }

  constexpr WideUnsigned& operator*=(std::uint64_t factor) {
    if (factor >> 32 == 0) return *this *= static_cast<std::uint32_t>(factor);
    WideUnsigned high_part = *this;
    high_part *= static_cast<std::uint32_t>(factor >> 32);
    *this *= static_cast<std::uint32_t>(factor);
    return *this += high_part << 32;
  }

  constexpr WideUnsigned& operator+=(const WideUnsigned& other) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limb_count; ++i) {
      const std::uint64_t sum = std::uint64_t{limbs_[i]} + other.limbs_[i] + carry;
      limbs_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    return *this;
  }

  constexpr WideUnsigned& operator<<=(int shift) {
    const auto limb_shift = static_cast<std::size_t>(shift / limb_bits);
    const int bit_shift = shift % limb_bits;
    // Limbs above the used ones shifted up stay 0.
    const std::size_t top = used_limbs() + limb_shift + 1;
    for (std::size_t i = top < limb_count ? top : limb_count; i-- > 0;) {
      std::uint32_t limb = 0;
      if (i >= limb_shift) {
        limb = limbs_[i - limb_shift] << bit_shift;
        if (bit_shift != 0 && i > limb_shift) limb |= limbs_[i - limb_shift - 1] >> (limb_bits - bit_shift);
      }
      limbs_[i] = limb;
    }
    return *this;
  }

  // Divides in place by a divisor above 0 and gives the remainder.
  constexpr std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = used_limbs(); i-- > 0;) {
      const std::uint64_t current = remainder << 32 | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    return static_cast<std::uint32_t>(remainder);
  }

  // Divides in place by 5^fives; answers whether a remainder was left.
  // The floor of the floors of the steps is the floor of the whole, and
  // the whole leaves a remainder exactly when one of the steps does.
  constexpr bool divide_by_power_of_five(int fives) {
    bool remainder = false;
    for (int left = fives; left > 0; left -= largest_five_step) {
      const int step = left < largest_five_step ? left : largest_five_step;
      if (divide(small_powers_of_five[static_cast<std::size_t>(step)]) != 0) remainder = true;
    }
    return remainder;
  }

  // 5^n for n from 0 to 63, exactly.
  static constexpr const WideUnsigned& power_of_five(int n);

  friend constexpr WideUnsigned operator<<(WideUnsigned value, int shift) { return value <<= shift; }

  friend constexpr bool operator==(const WideUnsigned&, const WideUnsigned&) = default;
  friend constexpr std::strong_ordering operator<=>(const WideUnsigned& a, const WideUnsigned& b) {
    for (std::size_t i = limb_count; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }

  // The number of bits needed to write the value (0 for zero).
  constexpr int bit_width() const {
    for (std::size_t i = limb_count; i-- > 0;) {
      if (limbs_[i] != 0) return static_cast<int>(i) * limb_bits + static_cast<int>(std::bit_width(limbs_[i]));
    }
    return 0;
  }

  constexpr bool bit(int index) const {
    return ((limbs_[static_cast<std::size_t>(index / limb_bits)] >> (index % limb_bits)) & 1) != 0;
  }

  // Whether any bit below index is set.
  constexpr bool any_bit_below(int index) const {
    const auto whole_limbs = static_cast<std::size_t>(index / limb_bits);
    for (std::size_t i = 0; i < whole_limbs; ++i) {
      if (limbs_[i] != 0) return true;
    }
    const int rest = index % limb_bits;
    return rest != 0 && (limbs_[whole_limbs] & ((std::uint32_t{1} << rest) - 1)) != 0;
  }

  // The 64 bits from bit index upwards.
  constexpr std::uint64_t bits_from(int index) const {
    std::uint64_t result = 0;
    for (int taken = 0; taken < 64; taken += limb_bits) result |= std::uint64_t{limb_from(index + taken)} << taken;
    return result;
  }

 private:
  static constexpr int limb_bits = 32;
  static constexpr std::size_t limb_count = bits / limb_bits;
  // 5^13 is the largest power of five below 2^32.
  static constexpr int largest_five_step = 13;
  static constexpr std::array<std::uint32_t, largest_five_step + 1> small_powers_of_five = [] {
    std::array<std::uint32_t, largest_five_step + 1> powers{};
    powers[0] = 1;
    for (std::size_t n = 1; n < powers.size(); ++n) powers[n] = powers[n - 1] * 5;
    return powers;
  }();

  // The limbs up to the highest one that is not zero.
  constexpr std::size_t used_limbs() const {
    std::size_t used = limb_count;
    while (used > 0 && limbs_[used - 1] == 0) --used;
    return used;
  }

  // The 32 bits from bit index upwards.
  constexpr std::uint32_t limb_from(int index) const {
    const auto limb = static_cast<std::size_t>(index / limb_bits);
    const int offset = index % limb_bits;
    if (limb >= limb_count) return 0;
    std::uint32_t result = limbs_[limb] >> offset;
    if (offset != 0 && limb + 1 < limb_count) result |= limbs_[limb + 1] << (limb_bits - offset);
    return result;
  }

  std::array<std::uint32_t, limb_count> limbs_{};  // least significant first
};

namespace wide_unsigned_detail {

inline constexpr std::array<WideUnsigned, 64> powers_of_five = [] {
  std::array<WideUnsigned, 64> powers{};
  powers[0] = WideUnsigned(std::uint64_t{1});
  for (std::size_t n = 1; n < powers.size(); ++n) {
    powers[n] = powers[n - 1];
    powers[n] *= std::uint32_t{5};
  }
  return powers;
}();

}  // namespace wide_unsigned_detail

constexpr const WideUnsigned& WideUnsigned::power_of_five(int n) {
  return wide_unsigned_detail::powers_of_five[static_cast<std::size_t>(n)];
}

}  // namespace trund
