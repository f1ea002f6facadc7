#include "services/single.h"

#include <bit>

#include "services/rounded_shift.h"

namespace trund {

namespace {

constexpr int significand_bits = 24;  // with the hidden bit
constexpr int lowest_exponent = -149;  // of the last bit of the smallest Single
constexpr int exponent_bias = 127;
constexpr std::uint32_t hidden_bit = std::uint32_t{1} << (significand_bits - 1);
constexpr std::uint32_t infinity_bits = 0x7F80'0000;

}  // namespace

Single Single::nearest(bool negative, std::uint64_t significand, int exponent) {
  const std::uint32_t sign = negative ? sign_mask : 0;
  if (significand == 0) return Single(sign);
  // The value lies in [2^top, 2^(top + 1)); its last kept bit is worth
  // 2^last, 24 bits below the top, but never below the smallest Single's.
  const int top = exponent + static_cast<int>(std::bit_width(significand)) - 1;
  int last = top - (significand_bits - 1);
  if (last < lowest_exponent) last = lowest_exponent;
  const int dropped = last - exponent;
  std::uint64_t kept = dropped > 0 ? shifted_right_rounded(significand, dropped) : significand << -dropped;
  // Rounded up to the next power of two: one bit more than fits.
  if (kept == std::uint64_t{hidden_bit} << 1) {
    kept >>= 1;
    ++last;
  }
  if (kept < hidden_bit) return Single(sign | static_cast<std::uint32_t>(kept));  // subnormal, or 0
  const int biased_exponent = last + (significand_bits - 1) + exponent_bias;
  if (biased_exponent >= 0xFF) return Single(sign | infinity_bits);
  const auto fraction = static_cast<std::uint32_t>(kept) - hidden_bit;
  return Single(sign | static_cast<std::uint32_t>(biased_exponent) << (significand_bits - 1) | fraction);
}

}  // namespace trund
