// Single's integer rounding and comparison against the host's own floating
// point, which rounds to nearest with ties to even.
#include "services/single.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "single_of.h"

namespace trund {
namespace {

constexpr std::uint64_t two_to(int n) { return std::uint64_t{1} << n; }

// value × 2^exponent as the host rounds it: exact in a double first (at
// most 53 bits, a normal double), so the one rounding is the float's.
float host_nearest(bool negative, std::uint64_t significand, int exponent) {
  const double exact = std::ldexp(static_cast<double>(significand), exponent);
  return static_cast<float>(negative ? -exact : exact);
}

TEST(SingleNearest, WholeNumbersRoundAsTheHostRoundsThem) {
  std::vector<std::uint64_t> counts = {0,
                                       1,
                                       500000,
                                       two_to(24) - 1,
                                       two_to(24),
                                       two_to(24) + 1,  // a tie: down to the even 2^24
                                       two_to(24) + 2,
                                       two_to(24) + 3,  // a tie: up to the even 2^24 + 4
                                       two_to(25) + 2,
                                       two_to(25) + 6,
                                       two_to(31) - 1,
                                       two_to(31) + 128,
                                       two_to(32) - 1,
                                       two_to(32) + 257,
                                       two_to(63) + two_to(39),  // a tie
                                       two_to(63) + two_to(39) + 1,
                                       ~std::uint64_t{0}};
  std::mt19937_64 random(18);
  for (int i = 0; i < 200'000; ++i) counts.push_back(random() >> (random() % 64));
  for (const std::uint64_t count : counts) {
    ASSERT_EQ(Single::nearest(count).bits(), std::bit_cast<std::uint32_t>(static_cast<float>(count))) << count;
  }
}

TEST(SingleNearest, ScaledValuesRoundAsTheHostRoundsThemAtEveryEdge) {
  struct Case {
    std::uint64_t significand;
    int exponent;
  };
  std::vector<Case> cases = {
      {two_to(24) - 1, 104},                        // the largest Single
      {two_to(25) - 1, 103},                        // half a unit past it: a tie, up to infinity
      {two_to(26) - 3, 102},                        // just below that tie: the largest Single
      {two_to(53) - 1, 75},                         // just below 2^128
      {1, 128},                                     // 2^128
      {1, -149},                                    // the smallest Single
      {1, -150},                                    // half of it: a tie, down to 0
      {3, -151},                                    // three quarters of it: up to it
      {two_to(52) + 1, -202},                       // a hair above the half: up to it
      {3, -150},                                    // 1.5 units: a tie, up to the even 2
      {two_to(23) - 1, -149},                       // the largest subnormal
      {two_to(24) - 1, -150},                       // a tie between it and the smallest normal
      {two_to(23), -149},                           // the smallest normal
      {1, -1074},                                   // far below every Single
      {two_to(53) - 1, -203},
  };
  std::mt19937_64 random(24);
  for (int i = 0; i < 200'000; ++i) {
    const std::uint64_t significand = (random() >> 11) >> (random() % 53);
    const int exponent = static_cast<int>(random() % 300) - 210;
    cases.push_back({significand == 0 ? 1 : significand, exponent});
  }
  for (const Case& c : cases) {
    for (const bool negative : {false, true}) {
      const float expected = host_nearest(negative, c.significand, c.exponent);
      ASSERT_EQ(Single::nearest(negative, c.significand, c.exponent).bits(), std::bit_cast<std::uint32_t>(expected))
          << (negative ? "-" : "") << c.significand << " x 2^" << c.exponent;
    }
  }
}

TEST(SingleCompare, OrdersAsTheHostComparesFloats) {
  std::vector<std::uint32_t> patterns = {0x0000'0000, 0x8000'0000, 0x0000'0001, 0x8000'0001, 0x3F80'0000,
                                         0xBF80'0000, 0x7F7F'FFFF, 0xFF7F'FFFF, 0x7F80'0000, 0xFF80'0000,
                                         0x7FC0'0000, 0xFFC0'0000, 0x7F80'0001, 0x4B80'0000, 0x4B80'0001};
  std::mt19937 random(1);
  for (int i = 0; i < 400; ++i) patterns.push_back(static_cast<std::uint32_t>(random()));
  for (const std::uint32_t a_bits : patterns) {
    for (const std::uint32_t b_bits : patterns) {
      const Single a = Single::from_bits(a_bits);
      const Single b = Single::from_bits(b_bits);
      const float x = std::bit_cast<float>(a_bits);
      const float y = std::bit_cast<float>(b_bits);
      ASSERT_EQ(a < b, x < y) << std::hex << a_bits << " < " << b_bits;
      ASSERT_EQ(a > b, x > y) << std::hex << a_bits << " > " << b_bits;
      ASSERT_EQ(a <= b, x <= y) << std::hex << a_bits << " <= " << b_bits;
      ASSERT_EQ(a >= b, x >= y) << std::hex << a_bits << " >= " << b_bits;
      ASSERT_EQ(a == b, x == y) << std::hex << a_bits << " == " << b_bits;
    }
  }
}

}  // namespace
}  // namespace trund
