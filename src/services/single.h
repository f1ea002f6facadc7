// Single: an IEEE 754 single-precision value, held as its bit pattern.
// Conversions, rounding and comparisons are integer work, so the program
// needs no floating-point unit and no floating-point library.
#pragma once

#include <compare>
#include <cstdint>

namespace trund {

class Single {
 public:
  constexpr Single() = default;  // +0
  static constexpr Single from_bits(std::uint32_t bits) { return Single(bits); }
  // The nearest Single to ±significand × 2^exponent, ties to even: 0 below
  // half the smallest Single, infinity from half a unit past the largest.
  static Single nearest(bool negative, std::uint64_t significand, int exponent);
  // The nearest Single to a whole number, ties to even.
  static Single nearest(std::uint64_t whole) { return nearest(false, whole, 0); }
  static constexpr Single zero(bool negative) { return Single(negative ? sign_mask : 0); }

  constexpr std::uint32_t bits() const { return bits_; }
  constexpr bool sign_bit() const { return (bits_ & sign_mask) != 0; }
  constexpr bool is_zero() const { return (bits_ & ~sign_mask) == 0; }
  constexpr bool is_infinite() const { return (bits_ & ~sign_mask) == exponent_mask; }
  constexpr bool is_nan() const { return (bits_ & ~sign_mask) > exponent_mask; }

  // The ordering of the real numbers: -0 and +0 are equal, a NaN is
  // unordered with everything, itself included.
  friend constexpr std::partial_ordering operator<=>(Single a, Single b) {
    if (a.is_nan() || b.is_nan()) return std::partial_ordering::unordered;
    return a.order_key() <=> b.order_key();
  }
  friend constexpr bool operator==(Single a, Single b) { return (a <=> b) == 0; }

 private:
  static constexpr std::uint32_t sign_mask = 0x8000'0000;
  static constexpr std::uint32_t exponent_mask = 0x7F80'0000;

  constexpr explicit Single(std::uint32_t bits) : bits_(bits) {}
  // Below the NaNs the magnitude bits order the magnitudes; a negative
  // value's key is its magnitude's negated, so both zeros are 0.
  constexpr std::int64_t order_key() const {
    const auto magnitude = static_cast<std::int64_t>(bits_ & ~sign_mask);
    return sign_bit() ? -magnitude : magnitude;
  }

  std::uint32_t bits_ = 0;
};

}  // namespace trund
