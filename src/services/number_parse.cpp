#include "services/number_parse.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "services/failure.h"
#include "services/rounded_shift.h"
#include "services/wide_unsigned.h"

namespace trund {

namespace {

constexpr int significant_digit_limit = 18;
constexpr int double_significand_bits = 53;
// Larger written exponents change nothing: the value is beyond every range
// or below it already.
constexpr int written_exponent_limit = 1'000'000;

class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  // The byte at the cursor; NUL after the last byte, which ends a number
  // just as a NUL inside the field would.
  char peek() const { return position_ < bytes_.size() ? bytes_[position_] : '\0'; }
  void advance() { ++position_; }
  void skip(bool (*is_skipped)(char)) {
    while (position_ < bytes_.size() && is_skipped(bytes_[position_])) ++position_;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

bool is_leading_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_ignored_in_decimal(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

template <typename Integer>
bool fits(std::int64_t value) {
  return value >= std::numeric_limits<Integer>::min() && value <= std::numeric_limits<Integer>::max();
}

// "%" and "&" accept only a whole number written without point or exponent
// that fits a 16-bit or a 32-bit integer; "!" and "#" accept any number.
bool type_suffix_fits(char suffix, std::optional<std::int64_t> whole_number) {
  if (suffix == '%') return whole_number && fits<std::int16_t>(*whole_number);
  if (suffix == '&') return whole_number && fits<std::int32_t>(*whole_number);
  return true;
}

// A base integer after "&": "H" hexadecimal, "O" or any other byte octal.
// The digits form a 32-bit pattern; up to FFFFh with no "&" behind it is
// a 16-bit integer ("&HFFFF" is -1), else a 32-bit one ("&HFFFFFFFF" is
// -1 too). A sign before the digits negates that integer. Digits worth more
// than 32 bits raise 6 rather than losing their top.
Outcome<Single> base_integer(Cursor& cursor) {
  cursor.advance();
  std::uint64_t base = 8;
  if (cursor.peek() == 'H' || cursor.peek() == 'h') {
    base = 16;
    cursor.advance();
  } else if (cursor.peek() == 'O' || cursor.peek() == 'o') {
    cursor.advance();
  }
  const bool negative = cursor.peek() == '-';
  if (is_sign(cursor.peek())) cursor.advance();

  const auto digit_value = [base](char c) -> std::optional<std::uint64_t> {
    std::uint64_t digit = 16;
    if (is_digit(c)) digit = static_cast<std::uint64_t>(c - '0');
    if (c >= 'A' && c <= 'F') digit = static_cast<std::uint64_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') digit = static_cast<std::uint64_t>(c - 'a' + 10);
    if (digit >= base) return std::nullopt;
    return digit;
  };
  std::uint64_t pattern = 0;
  while (const auto digit = digit_value(cursor.peek())) {
    pattern = pattern * base + *digit;
    if (pattern > 0xFFFF'FFFF) return fail(error::overflow);
    cursor.advance();
  }

  const char suffix = cursor.peek();
  std::int64_t value = pattern <= 0xFFFF && suffix != '&' ? std::int64_t{static_cast<std::int16_t>(pattern)}
                                                         : std::int64_t{static_cast<std::int32_t>(pattern)};
  if (negative) value = -value;
  if (!type_suffix_fits(suffix, value)) return fail(error::type_mismatch);
  return Single::nearest(value < 0, static_cast<std::uint64_t>(value < 0 ? -value : value), 0);
}

struct DecimalNumber {
  bool negative = false;
  bool has_digit = false;
  bool has_point = false;
  bool has_exponent = false;
  std::uint64_t significand = 0;  // the first 18 significant digits
  int significant_digits = 0;
  int exponent = 0;  // the value is significand × 10^exponent
  char suffix = '\0';

  // 10^(magnitude − 1) ≤ value < 10^magnitude, for a significand above 0.
  int magnitude() const { return significant_digits + exponent; }

  std::optional<std::int64_t> whole_number() const {
    // An exponent of its own (ignored digits) means at least 10^18.
    if (has_point || has_exponent || exponent != 0) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(significand);
    return negative ? -whole : whole;
  }
};

// Blanks, tabs, line feeds and carriage returns are ignored anywhere in a
// decimal number, also before the type suffix.
DecimalNumber scan_decimal(Cursor& cursor) {
  DecimalNumber number;
  cursor.skip(is_ignored_in_decimal);
  if (is_sign(cursor.peek())) {
    number.negative = cursor.peek() == '-';
    cursor.advance();
  }
  // Kept in locals while the digits run, so that they stay in registers.
  std::uint64_t significand = 0;
  int significant_digits = 0;
  int exponent = 0;
  bool has_digit = false;
  bool has_point = false;
  for (;; cursor.advance()) {
    cursor.skip(is_ignored_in_decimal);
    const char c = cursor.peek();
    if (is_digit(c)) {
      has_digit = true;
      if (significant_digits == 0 && c == '0') {
        if (has_point) --exponent;
      } else if (significant_digits < significant_digit_limit) {
        significand = significand * 10 + static_cast<std::uint64_t>(c - '0');
        ++significant_digits;
        if (has_point) --exponent;
      } else if (!has_point) {
        ++exponent;
      }
    } else if (c == '.' && !has_point) {
      has_point = true;
    } else {
      break;
    }
  }
  number.significand = significand;
  number.significant_digits = significant_digits;
  number.exponent = exponent;
  number.has_digit = has_digit;
  number.has_point = has_point;
  if (is_exponent_letter(cursor.peek())) {
    number.has_exponent = true;
    cursor.advance();
    cursor.skip(is_ignored_in_decimal);
    const bool negative_exponent = cursor.peek() == '-';
    if (is_sign(cursor.peek())) cursor.advance();
    int written = 0;
    for (;; cursor.advance()) {
      cursor.skip(is_ignored_in_decimal);
      if (!is_digit(cursor.peek())) break;
      written = std::min(written * 10 + (cursor.peek() - '0'), written_exponent_limit);
    }
    number.exponent += negative_exponent ? -written : written;
  }
  cursor.skip(is_ignored_in_decimal);
  number.suffix = cursor.peek();
  return number;
}

// The 18 digits from which a value of 309 digits before the point no
// longer rounds to a finite double.
constexpr std::uint64_t double_limit_digits = 179'769'313'486'231'581;

bool beyond_double(const DecimalNumber& number) {
  if (number.significand == 0 || number.magnitude() < 309) return false;
  if (number.magnitude() > 309) return true;
  std::uint64_t digits = number.significand;
  for (int i = number.significant_digits; i < significant_digit_limit; ++i) digits *= 10;
  return digits >= double_limit_digits;
}

// value × 2^exponent, the value with at most as many bits as asked for.
struct BinaryNumber {
  std::uint64_t significand;
  int exponent;
};

// Rounds value × 2^exponent to the given number of significant bits,
// nearest, ties to even; sticky tells that nonzero bits lie below value.
BinaryNumber round_to_bits(const WideUnsigned& value, int exponent, bool sticky, int bits) {
  const int dropped = value.bit_width() - bits;
  if (dropped <= 0) return {value.bits_from(0), exponent};
  std::uint64_t kept = value.bits_from(dropped);
  const bool half_bit = value.bit(dropped - 1);
  const bool more_below = sticky || value.any_bit_below(dropped - 1);
  if (!half_bit || !(more_below || (kept & 1) != 0)) return {kept, exponent + dropped};
  ++kept;
  // All ones rounded up: 2^bits, which wraps to 0 for 64 bits.
  if (kept == 0 || static_cast<int>(std::bit_width(kept)) > bits) {
    return {std::uint64_t{1} << (bits - 1), exponent + dropped + 1};
  }
  return {kept, exponent + dropped};
}

// significand × 10^exponent, exponent ≥ 0: significand × 5^exponent × 2^exponent.
BinaryNumber extended_scaled_up(std::uint64_t significand, int exponent) {
  WideUnsigned product = WideUnsigned::power_of_five(exponent);
  product *= significand;
  return round_to_bits(product, exponent, false, 64);
}

// significand / 10^fives = (significand / 5^fives) × 2^−fives. The quotient
// is worked out to 66 or 67 bits, enough for 64 bits and the rounding bit;
// a remainder tells that bits lie below it.
BinaryNumber extended_scaled_down(std::uint64_t significand, int fives) {
  const int shift =
      66 + WideUnsigned::power_of_five(fives).bit_width() - static_cast<int>(std::bit_width(significand));
  WideUnsigned quotient = WideUnsigned(significand) << shift;
  const bool remainder = quotient.divide_and_tell_remainder(WideUnsigned::power_of_five(fives));
  return round_to_bits(quotient, -fives - shift, remainder, 64);
}

// The value is worked out exactly and rounded to the 64-bit significand of
// extended precision, that to the 53 bits of a double, and that to the
// nearest Single, each step to nearest with ties to even. Values of 10^39
// and more cannot come back below the largest Single; values below 10^−46
// lie below half the smallest Single and become 0 whatever the rounding.
// A value whose double rounds to the largest Single is that Single; one
// whose double rounds past it (from 2^128 − 2^103 − 2^74 − 2^63 upwards)
// raises 6.
Outcome<Single> nearest_single(const DecimalNumber& number) {
  if (number.significand == 0) return Single::zero(number.has_digit && number.negative);
  if (number.magnitude() >= 40) return fail(error::overflow);
  if (number.magnitude() <= -46) return Single::zero(number.negative);
  const BinaryNumber extended = number.exponent >= 0 ? extended_scaled_up(number.significand, number.exponent)
                                                     : extended_scaled_down(number.significand, -number.exponent);
  // A double here is always normal: its value is exactly these bits (a
  // carry may leave 2^53, one bit wider, which is the same value).
  BinaryNumber double_bits = extended;
  const int spare = static_cast<int>(std::bit_width(extended.significand)) - double_significand_bits;
  if (spare > 0) double_bits = {shifted_right_rounded(extended.significand, spare), extended.exponent + spare};
  const Single single = Single::nearest(number.negative, double_bits.significand, double_bits.exponent);
  if (single.is_infinite()) return fail(error::overflow);
  return single;
}

}  // namespace

Outcome<Single> parse_number_text(const Text& field) {
  Cursor cursor(field.bytes());
  cursor.skip(is_leading_space);
  if (cursor.peek() == '&') return base_integer(cursor);
  const DecimalNumber number = scan_decimal(cursor);
  if (beyond_double(number)) return fail(error::overflow);
  if (!type_suffix_fits(number.suffix, number.whole_number())) return fail(error::type_mismatch);
  return nearest_single(number);
}

}  // namespace trund
