// WideUnsigned's long division against the host compiler's 128-bit
// integers, which only the tests may use.
#include "services/wide_unsigned.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace trund {
namespace {

__extension__ typedef unsigned __int128 Host128;

WideUnsigned wide(Host128 value) {
  WideUnsigned result(static_cast<std::uint64_t>(value >> 64));
  result <<= 64;
  result += WideUnsigned(static_cast<std::uint64_t>(value));
  return result;
}

Host128 host(const WideUnsigned& value) {
  return Host128{value.bits_from(64)} << 64 | value.bits_from(0);
}

// Limbs that make the quotient estimate go wrong most often: all ones, a
// lone top bit, zero, small values, and random ones.
std::uint32_t awkward_limb(std::mt19937_64& random) {
  switch (random() % 6) {
    case 0:
      return 0xFFFF'FFFF;
    case 1:
      return 0x8000'0000;
    case 2:
      return 0;
    case 3:
      return static_cast<std::uint32_t>(random() % 4);
    default:
      return static_cast<std::uint32_t>(random());
  }
}

Host128 awkward_value(std::mt19937_64& random, int limbs) {
  Host128 value = 0;
  for (int i = 0; i < limbs; ++i) value = value << 32 | awkward_limb(random);
  return value;
}

TEST(WideUnsignedDivide, GivesTheQuotientAndTellsARemainderForEveryWidth) {
  std::mt19937_64 random(128);
  for (int i = 0; i < 300'000; ++i) {
    const Host128 dividend = awkward_value(random, 1 + static_cast<int>(random() % 4));
    Host128 divisor = awkward_value(random, 1 + static_cast<int>(random() % 4));
    if (divisor == 0) divisor = 1 + (random() % 7);
    WideUnsigned quotient = wide(dividend);
    const bool remainder = quotient.divide_and_tell_remainder(wide(divisor));
    ASSERT_TRUE(host(quotient) == dividend / divisor)
        << std::hex << static_cast<std::uint64_t>(dividend >> 64) << ":" << static_cast<std::uint64_t>(dividend)
        << " / " << static_cast<std::uint64_t>(divisor >> 64) << ":" << static_cast<std::uint64_t>(divisor);
    ASSERT_EQ(remainder, dividend % divisor != 0);
  }
}

}  // namespace
}  // namespace trund
