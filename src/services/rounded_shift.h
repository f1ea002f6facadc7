// Dropping the low bits of a significand with rounding to nearest, ties to
// even: the one rounding step of the number conversions.
#pragma once

#include <cstdint>

namespace trund {

// value >> count, for count from 1 on, rounded to nearest with ties to
// even. A carry may make the result one bit wider than value >> count.
inline std::uint64_t shifted_right_rounded(std::uint64_t value, int count) {
  if (count > 64) return 0;  // below half the last place: nothing is left
  const std::uint64_t kept = count == 64 ? 0 : value >> count;
  const std::uint64_t half = std::uint64_t{1} << (count - 1);
  const std::uint64_t dropped = value & (half | (half - 1));
  if (dropped > half || (dropped == half && (kept & 1) != 0)) return kept + 1;
  return kept;
}

}  // namespace trund
