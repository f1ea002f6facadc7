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

  // Divides in place by a divisor above 0; answers whether a remainder
  // was left. Long division a limb at a time (Knuth's algorithm D): each
  // quotient limb is estimated from the top two limbs and put right by a
  // multiply and subtract.
  bool divide_and_tell_remainder(const WideUnsigned& divisor) {
    const std::size_t m = divisor.used_limbs();
    if (m == 1) return divide(divisor.limbs_[0]) != 0;
    const std::size_t n = used_limbs();
    if (n < m) {
      const bool remainder = n != 0;
      *this = WideUnsigned();
      return remainder;
    }
    // Both shifted so that the divisor's top limb has its top bit set.
    const int shift = std::countl_zero(divisor.limbs_[m - 1]);
    const auto shifted = [shift](const std::array<std::uint32_t, limb_count>& limbs, std::size_t i) {
      const std::uint32_t low = i > 0 && shift != 0 ? limbs[i - 1] >> (limb_bits - shift) : 0;
      return i < limb_count ? limbs[i] << shift | low : low;
    };
    std::array<std::uint32_t, limb_count> v{};
    for (std::size_t i = 0; i < m; ++i) v[i] = shifted(divisor.limbs_, i);
    std::array<std::uint32_t, limb_count + 1> u{};
    for (std::size_t i = 0; i <= n; ++i) u[i] = shifted(limbs_, i);

    constexpr std::uint64_t base = std::uint64_t{1} << limb_bits;
    WideUnsigned quotient;
    for (std::size_t j = n - m + 1; j-- > 0;) {
      const std::uint64_t top = std::uint64_t{u[j + m]} << limb_bits | u[j + m - 1];
      std::uint64_t estimate = top / v[m - 1];
      std::uint64_t rest = top % v[m - 1];
      while (estimate >= base || estimate * v[m - 2] > (rest << limb_bits | u[j + m - 2])) {
        --estimate;
        rest += v[m - 1];
        if (rest >= base) break;
      }
      std::int64_t borrow = 0;
      for (std::size_t i = 0; i < m; ++i) {
        const std::uint64_t product = estimate * v[i];
        const std::int64_t difference =
            std::int64_t{u[i + j]} - borrow - static_cast<std::int64_t>(product & (base - 1));
        u[i + j] = static_cast<std::uint32_t>(difference);
        borrow = static_cast<std::int64_t>(product >> limb_bits) - (difference >> limb_bits);
      }
      const std::int64_t difference = std::int64_t{u[j + m]} - borrow;
      u[j + m] = static_cast<std::uint32_t>(difference);
      if (difference < 0) {  // one too many: add the divisor back
        --estimate;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < m; ++i) {
          const std::uint64_t sum = std::uint64_t{u[i + j]} + v[i] + carry;
          u[i + j] = static_cast<std::uint32_t>(sum);
          carry = sum >> limb_bits;
        }
        u[j + m] = static_cast<std::uint32_t>(u[j + m] + carry);
      }
      quotient.limbs_[j] = static_cast<std::uint32_t>(estimate);
    }
    *this = quotient;
    for (std::size_t i = 0; i < m; ++i) {
      if (u[i] != 0) return true;
    }
    return false;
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
