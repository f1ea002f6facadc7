#include "services/number_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "failure_of.h"
#include "test_values.h"
#include "single_of.h"

#include "services/failure.h"

namespace trund {
namespace {

std::uint32_t bits_of(float value) { return std::bit_cast<std::uint32_t>(value); }

// The error number that parsing raises, 0 when it gives a value.
ErrorNumber failure_of(const std::string& text) {
  return testing::failure_of([&text] { return parse_number_text(test_text(text)); });
}

constexpr float largest = std::numeric_limits<float>::max();
constexpr float smallest = std::numeric_limits<float>::denorm_min();

struct ValueCase {
  const char* text;
  float value;
};

void expect_values(std::initializer_list<ValueCase> cases) {
  for (const auto& c : cases) {
    const std::string text(c.text);
    EXPECT_EQ(failure_of(text), 0) << '"' << text << '"';
    if (failure_of(text) == 0) {
      const float value = float_of(value_of(parse_number_text(test_text(text))));
      EXPECT_EQ(bits_of(value), bits_of(c.value)) << '"' << text << "\" gave " << value << ", expected " << c.value;
    }
  }
}

TEST(ParseNumberText, ReadsDecimalNumbers) {
  expect_values({
      {"500000", 500000.0F},
      {"-1", -1.0F},
      {"+3", 3.0F},
      {"1.5", 1.5F},
      {".5", 0.5F},
      {"5.", 5.0F},
      {"5E5", 500000.0F},
      {"1e3", 1000.0F},
      {"1D2", 100.0F},
      {"25d-2", 0.25F},
      {"1E+2", 100.0F},
      {"1E", 1.0F},
      {"1e+", 1.0F},
      {"123.456", 123.456F},
      {"000000000000000000000012345", 12345.0F},
      {"0.000000000000000000001", 1E-21F},
  });
}

TEST(ParseNumberText, SkipsAndIgnoresSpaceAsDocumented) {
  expect_values({
      {" \t\n 12", 12.0F},
      {"\r12", 12.0F},
      {"1\t000", 1000.0F},
      {"1000\n2000", 10002000.0F},
      {"1 000", 1000.0F},
      {"- 3", -3.0F},
      {"1 . 5 E 1", 15.0F},
      {"1\n\r000", 1000.0F},
  });
}

TEST(ParseNumberText, StopsAtTheFirstByteThatCannotContinue) {
  expect_values({
      {"12abc", 12.0F},
      {"500,000", 500.0F},
      {"1.2.3", 1.2F},
      {"1-2", 1.0F},
      {"1E2.5", 100.0F},
      {"12$", 12.0F},
  });
}

TEST(ParseNumberText, GivesZeroWithoutDigitsAndKeepsTheSignOfAWrittenZero) {
  expect_values({
      {"", 0.0F},
      {"abc", 0.0F},
      {"-", 0.0F},
      {"-abc", 0.0F},
      {".", 0.0F},
      {"E5", 0.0F},
      {"-0", -0.0F},
      {"-0.000", -0.0F},
      {"0E999999", 0.0F},
  });
}

TEST(ParseNumberText, UsesEighteenSignificantDigitsAndCountsTheRest) {
  expect_values({
      // Digits past the eighteenth still move the point.
      {"123456789012345678901234567890", 1.23456789012345678E29F},
      {"0.000000000123456789012345678999999", 1.23456789012345678E-10F},
      // 72057598332895240 lies halfway between two doubles and, as a
      // double, halfway between two floats: taken as written it goes to
      // the even one, 2^56. The ignored ".09" would have lifted it to the
      // next float.
      {"72057598332895240.09", 72057594037927936.0F},
  });
}

TEST(ParseNumberText, RoundsThroughExtendedAndDoublePrecision) {
  expect_values({
      // The double is exactly 16777217, halfway between two floats.
      {"16777217.0000000001", 16777216.0F},
      // Extended precision rounds to the point halfway between two
      // doubles, the double is then halfway between two floats, and both
      // ties go to the even side. Rounded straight to a double it would
      // give 0.500000179.
      {"0.500000149011611994", std::bit_cast<float>(std::uint32_t{0x3F000002})},
      // Just above a tie in extended precision, by less than the bits that
      // the division works out: only its remainder lifts it to the upper
      // double and so to the upper float.
      {"0.0625000335276126931", std::bit_cast<float>(std::uint32_t{0x3D800005})},
      // Within half a unit of extended precision below 2^-64: rounding up
      // carries through all 64 bits.
      {"5.42101086242752217E-20", std::ldexp(1.0F, -64)},
  });
}

TEST(ParseNumberText, RoundsToTheNearestfloatAtBothEndsOfItsRange) {
  expect_values({
      {"3.4028235E38", largest},
      {"340282356779733642E21", largest},
      {"-340282356779733642E21", -largest},
      {"1E-45", smallest},
      {"7.1E-46", smallest},
      {"7E-46", 0.0F},
      {"1E-50", 0.0F},
      {"-1E-50", -0.0F},
      {"1E-99999999999", 0.0F},
  });
  // From here the double rounds to 2^128 - 2^103, halfway to the next
  // power of two, and the float would be infinite.
  EXPECT_EQ(failure_of("340282356779733643E21"), error::overflow);
  EXPECT_EQ(failure_of("3.4028236E38"), error::overflow);
  EXPECT_EQ(failure_of("-3.4028236E38"), error::overflow);
  EXPECT_EQ(failure_of("1E39"), error::overflow);
  EXPECT_EQ(failure_of("1E99999999999"), error::overflow);
}

TEST(ParseNumberText, ReadsBaseIntegers) {
  expect_values({
      {"&HFFFF", -1.0F},
      {"&H8000", -32768.0F},
      {"&H7FFF", 32767.0F},
      {"&H3E8", 1000.0F},
      {"&H10000", 65536.0F},
      {"&H7A120", 500000.0F},
      {"&hFf", 255.0F},
      {"&H0000000000FF", 255.0F},
      {"&HFFFFFFFF", -1.0F},
      {"&H80000000", -2147483648.0F},
      {"&H7FFFFFFF", 2147483648.0F},
      {"&HFFFF&", 65535.0F},
      {"&H-10", -16.0F},
      {"&H-FFFF", 1.0F},
      {"&O777", 511.0F},
      {"&o17", 15.0F},
      {"&777", 511.0F},
      {"&O177777", -1.0F},
      {"&", 0.0F},
      {"&8", 0.0F},
      {"&H 10", 0.0F},
      {"&H1G", 1.0F},
      {" \t&H10", 16.0F},
  });
}

TEST(ParseNumberText, AcceptsTypeSuffixesThatFit) {
  expect_values({
      {"12!", 12.0F},
      {"1.5#", 1.5F},
      {"1E3!", 1000.0F},
      {"12%", 12.0F},
      {"12 %", 12.0F},
      {"32767%", 32767.0F},
      {"-32768%", -32768.0F},
      {"2147483647&", 2147483648.0F},
      {"-2147483648&", -2147483648.0F},
      {"&HFFFF%", -1.0F},
      {"&HFFFFFFFF&", -1.0F},
      {"&H10 %", 16.0F},
      {"%", 0.0F},  // no digit, no point, no exponent: 0 fits
  });
}

TEST(ParseNumberText, RaisesTypeMismatchForSuffixesThatDoNotFit) {
  for (const char* text : {"1.5%", "1.0%", "1E2%", "32768%", "-32769%", "2147483648&", "-2147483649&", "1.0&",
                           "1E0&", "1234567890123456789%", "&H10000%", "&H-8000%", "1E39%",
                           // A point or an exponent letter written counts, digits or not.
                           "1E%", ".%", "E%", "1.&"}) {
    EXPECT_EQ(failure_of(text), error::type_mismatch) << '"' << text << '"';
  }
}

TEST(ParseNumberText, RaisesOverflowBeyondTheRanges) {
  // Beyond the double range the value fails before its suffix is looked at.
  for (const char* text : {"1E400%", "1.79769313486231581E308%", "&H100000000", "&O40000000000"}) {
    EXPECT_EQ(failure_of(text), error::overflow) << '"' << text << '"';
  }
  EXPECT_EQ(failure_of("1.7976931348623158E308%"), error::type_mismatch);
}

// Decimal text of at most 18 significant digits against the C library's
// reading into extended precision, rounded on to double and to float.
TEST(ParseNumberText, MatchesTheLibraryReadingInExtendedPrecision) {
  std::mt19937_64 random(42);
  int mismatches = 0;
  for (int i = 0; i < 100'000; ++i) {
    const int digit_count = 1 + static_cast<int>(random() % 18);
    std::string digits;
    for (int d = 0; d < digit_count; ++d) digits.push_back(static_cast<char>('0' + random() % 10));
    if (digits[0] == '0') digits[0] = '1';
    const auto point = static_cast<std::size_t>(random() % (digits.size() + 1));
    const int exponent = static_cast<int>(random() % 100) - 60;
    std::string text = random() % 2 ? "-" : "";
    text.append(digits, 0, point).append(".").append(digits, point).append("E").append(std::to_string(exponent));

    const auto expected = static_cast<float>(static_cast<double>(std::strtold(text.c_str(), nullptr)));
    const ErrorNumber failure = failure_of(text);
    const bool agrees = std::isinf(expected) ? failure == error::overflow
                                             : failure == 0 && value_of(parse_number_text(test_text(text))).bits() == bits_of(expected);
    if (!agrees && ++mismatches <= 20) ADD_FAILURE() << '"' << text << "\" expected " << expected;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace trund
