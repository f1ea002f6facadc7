// Division of 64-bit unsigned numbers, which the compiler leaves to these
// helpers on a 32-bit target: one bit of the quotient a round, by shift
// and subtraction (no division operator here, which would call them back).
#include <cstdint>

namespace {

using U64 = unsigned long long;

U64 divide(U64 dividend, U64 divisor, U64* remainder) {
  U64 quotient = 0;
  U64 rest = 0;
  for (int bit = 63; bit >= 0; --bit) {
    rest = rest << 1 | (dividend >> bit & 1);
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= U64{1} << bit;
    }
  }
  if (remainder != nullptr) *remainder = rest;
  return quotient;
}

}  // namespace

extern "C" {

U64 __udivmoddi4(U64 dividend, U64 divisor, U64* remainder) { return divide(dividend, divisor, remainder); }

U64 __udivdi3(U64 dividend, U64 divisor) { return divide(dividend, divisor, nullptr); }

U64 __umoddi3(U64 dividend, U64 divisor) {
  U64 remainder = 0;
  divide(dividend, divisor, &remainder);
  return remainder;
}

}  // extern "C"
