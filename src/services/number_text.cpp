#include "services/number_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/wide_unsigned.h"

namespace trund {

namespace {

constexpr std::uint64_t ten_to_16 = 10'000'000'000'000'000;

// 922 × 2^−64, just under half a unit of the sixteenth decimal place, is
// added before the digits are cut off. Scaled up by 10^16 it becomes
// half_unit / 2^64.
constexpr std::uint64_t half_unit = 922 * 10'000'000'000'000'000;

// A magnitude: mantissa × 2^exponent, exactly.
struct Magnitude {
  std::uint32_t mantissa;
  int exponent;
};

Magnitude magnitude_of(Single value) {
  const std::uint32_t bits = value.bits();
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const auto biased_exponent = static_cast<int>((bits >> 23) & 0xFF);
  if (biased_exponent == 0) return {fraction, -149};
  return {fraction | 0x800000, biased_exponent - 150};
}

// floor(a × 10^(16 − k) + half_unit / 2^64): the first sixteen digits after
// the point of a × 10^−k + 922 × 2^−64, as one integer. Below 10^18 for
// every k from the estimate in number_text upwards.
std::uint64_t sixteen_digits(Magnitude a, int k) {
  const int scale = 16 - k;
  if (scale >= 0) {
    // a × 10^scale = mantissa × 5^scale × 2^(scale + exponent).
    WideUnsigned scaled = WideUnsigned::power_of_five(scale);
    scaled *= a.mantissa;
    const int twos = scale + a.exponent;
    // A whole number: adding less than one leaves its integer part alone.
    if (twos >= 0) {
      scaled <<= twos;
      return scaled.bits_from(0);
    }
    scaled <<= 64;
    scaled += WideUnsigned(half_unit) << -twos;
    return scaled.bits_from(64 - twos);
  }
  // a is at least 10^16 here, so its exponent is far above −scale and
  // a / 10^−scale = (mantissa × 2^(exponent + scale)) / 5^−scale; with the
  // half unit added that is
  // floor((mantissa × 2^(exponent + scale + 64) + half_unit × 5^−scale) / (5^−scale × 2^64)).
  // half_unit × 5^−scale = 922 × 5^(16 − scale) × 2^16.
  const int fives = -scale;
  WideUnsigned scaled = WideUnsigned(std::uint64_t{a.mantissa}) << (a.exponent - fives + 64);
  WideUnsigned half = WideUnsigned::power_of_five(fives + 16);
  half *= std::uint32_t{922};
  half <<= 16;
  scaled += half;
  scaled.divide_and_tell_remainder(WideUnsigned::power_of_five(fives));
  return scaled.bits_from(64);
}

char digit_char(std::uint64_t digit) { return static_cast<char>('0' + digit); }

class TextBuilder {
 public:
  void add(char c) { bytes_[length_++] = c; }
  void add(std::string_view part) {
    for (const char c : part) add(c);
  }
  void add_zeros(int count) {
    for (int i = 0; i < count; ++i) add('0');
  }
  Outcome<Text> text() const { return Text::of(std::string_view(bytes_, length_)); }

 private:
  char bytes_[16] = {};  // at most a sign, seven digits, a point and "E+38"
  std::size_t length_ = 0;
};

}  // namespace

Outcome<Text> number_text(Single value) {
  if (value.is_zero()) return Text::of(" 0");
  TextBuilder text;
  text.add(value.sign_bit() ? '-' : ' ');
  if (value.is_nan()) {
    text.add("NAN");
    return text.text();
  }
  if (value.is_infinite()) {
    text.add("INF");
    return text.text();
  }

  // k is the smallest integer for which a × 10^−k + 922 × 2^−64 stays
  // below 1, that is, whose sixteen digits stay below 10^16. It starts from
  // floor(log10 2^E) + 1 with 2^E ≤ a, which is never above it.
  const Magnitude a = magnitude_of(value);
  const int binary_exponent = a.exponent + static_cast<int>(std::bit_width(a.mantissa)) - 1;
  int k = ((binary_exponent * 78913) >> 18) + 1;  // 78913 / 2^18 is just below log10 2
  std::uint64_t digits16 = sixteen_digits(a, k);
  while (digits16 >= ten_to_16) digits16 = sixteen_digits(a, ++k);

  // Seven digits; an eighth digit of 5 or more rounds up.
  std::uint64_t digits = digits16 / 1'000'000'000;
  if (digits16 / 100'000'000 % 10 >= 5) ++digits;
  if (digits == 10'000'000) {
    digits = 1'000'000;
    ++k;
  }
  int n = 7;
  while (digits % 10 == 0) {
    digits /= 10;
    --n;
  }
  char digit_string[7] = {};  // zeroed only to quiet GCC 12 in optimised builds
  for (int i = n; i-- > 0; digits /= 10) digit_string[i] = digit_char(digits % 10);
  const std::string_view d(digit_string, static_cast<std::size_t>(n));

  if (k <= 7 && n - k <= 7) {
    if (k >= n) {
      text.add(d);
      text.add_zeros(k - n);
    } else if (k > 0) {
      text.add(d.substr(0, static_cast<std::size_t>(k)));
      text.add('.');
      text.add(d.substr(static_cast<std::size_t>(k)));
    } else {
      text.add('.');
      text.add_zeros(-k);
      text.add(d);
    }
  } else {
    text.add(d[0]);
    if (n > 1) {
      text.add('.');
      text.add(d.substr(1));
    }
    const int power = k - 1;
    text.add('E');
    text.add(power >= 0 ? '+' : '-');
    const auto magnitude = static_cast<std::uint64_t>(power >= 0 ? power : -power);
    text.add(digit_char(magnitude / 10));
    text.add(digit_char(magnitude % 10));
  }
  return text.text();
}

}  // namespace trund
