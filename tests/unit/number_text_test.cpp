/*
 * Checks the text form of Single values, first against fixed strings and then against a second
 * reckoning in decimal digits. The fixed strings also vouch for that reckoning, before it judges
 * powers of two, values near rounding limits, random bit patterns, denormals and whole numbers.
 * Each of these tests gathers floats in a vector and hands it to one comparison, which formats
 * every value both ways. The values must be finite, since the reference has no branch for infinity
 * or NaN.
 */
#include "services/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "single_of.h"
#include "test_values.h"

namespace trund {
namespace {

// The text form of the Single with the bits of a host float.
std::string text_of(float value) { return std::string(value_of(number_text(single_of(value))).bytes()); }

TEST(NumberText, GivesTheDocumentedForms) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0F, " 0"},
      {-0.0F, " 0"},
      {1500.0F, " 1500"},
      {123456.0F, " 123456"},
      {1234567.0F, " 1234567"},
      {9999999.0F, " 9999999"},
      {10000000.0F, " 1E+07"},
      {12345678.0F, " 1.234568E+07"},
      {16777216.0F, " 1.677722E+07"},
      {10000005.0F, " 1.000001E+07"},
      {2147483648.0F, " 2.147484E+09"},
      {0.5F, " .5"},
      {-0.5F, "-.5"},
      {-3.0F, "-3"},
      {123.456F, " 123.456"},
      {12345.678F, " 12345.68"},
      {0.0001234F, " .0001234"},
      {0.000123456F, " 1.23456E-04"},
      {0.00390625F, " 3.90625E-03"},
      {1E-07F, " .0000001"},
      {1.5E-07F, " 1.5E-07"},
      {1E+20F, " 1E+20"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      // Halves round away from zero, whatever the digit before them.
      {1234567.5F, " 1234568"},
      {2345678.5F, " 2345679"},
      {-2345678.5F, "-2345679"},
      // A carry through every digit moves the point: 99999997952 is
      // .99999997952 × 10^11.
      {99999997952.0F, " 1E+11"},
      // Seven places after the point, and one more.
      {0.1234567F, " .1234567"},
      {0.01234567F, " 1.234567E-02"},
      {1234567.0F / 16.0F, " 77160.44"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(c.value), c.text) << "value " << c.value;
  }
}

TEST(NumberText, NamesValuesThatAreNoNumber) {
  EXPECT_EQ(text_of(std::numeric_limits<float>::infinity()), " INF");
  EXPECT_EQ(text_of(-std::numeric_limits<float>::infinity()), "-INF");
  EXPECT_EQ(text_of(std::numeric_limits<float>::quiet_NaN()), " NAN");
}

// The same definition worked out another way: the exact decimal expansion
// of the float as a digit string, decimal addition of 922 × 2^−64 written
// out in full, rounding on the digit string, and the C library for the
// final layout.
class DecimalReference {
 public:
  DecimalReference() {
    std::vector<int> power{1};
    // The index is the exponent. It ends at 149 because the smallest float is 2^−149.
    for (int n = 0; n <= 149; ++n) {
      powers_of_five_.push_back(power);
      power = times(power, 5);
    }
    power = {1};
    for (int n = 0; n <= 127; ++n) {
      powers_of_two_.push_back(power);
      power = times(power, 2);
    }
    // 922 × 2^−64 = 922 × 5^64 / 10^64.
    const std::string digits = to_string(times(powers_of_five_[64], 922));
    // The product has 48 digits, so 16 zeros go in front to make 64 places: about 4.998E-17. That
    // is just under half a unit of the sixteenth digit.
    epsilon_fraction_ = std::string(64 - digits.size(), '0') + digits;
  }

  std::string number_text(float value) const {
    if (value == 0) return " 0";
    const std::string sign = std::signbit(value) ? "-" : " ";
    const auto bits = std::bit_cast<std::uint32_t>(std::fabs(value));
    const std::uint32_t biased = bits >> 23;
    const std::uint32_t mantissa = biased == 0 ? (bits & 0x7FFFFF) : ((bits & 0x7FFFFF) | 0x800000);
    // The value is mantissa × 2^exponent with a whole mantissa: 150 is the bias 127 plus 23
    // fraction bits. Denormals have no hidden bit and share the scale of biased exponent 1, hence
    // −149.
    const int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;

    // The exact value: the digit string s times 10^−fraction_digits.
    const std::string s = to_string(exponent >= 0 ? times(powers_of_two_[static_cast<std::size_t>(exponent)], mantissa)
                                                  : times(powers_of_five_[static_cast<std::size_t>(-exponent)], mantissa));
    // As 2^−n is 5^n / 10^n, multiplying by 5^n gives a whole number whose last n digits stand
    // after the point. For 0.5, 8388608 × 2^−24, s is a 5 with 23 zeros and fraction_digits is 24,
    // so k is 0.
    const int fraction_digits = exponent >= 0 ? 0 : -exponent;

    // With k = digits before the point, x = 0.s; one more when x + eps
    // reaches 1.
    int k = static_cast<int>(s.size()) - fraction_digits;
    std::string sum = add_fractions(s, epsilon_fraction_);
    // A unit digit of 1 would leave no room in 0.s, so s moves one place to the right and k grows
    // by one. The epsilon is added afresh to the moved digits, not moved along with them.
    if (sum[0] == '1') {
      ++k;
      sum = add_fractions("0" + s, epsilon_fraction_);
    }
    std::string d = sum.substr(1, 16);  // sum is "0" followed by the fraction

    // Seven digits, then round on the eighth.
    const bool round_up = d[7] >= '5';
    d.resize(7);
    if (round_up) {
      int i = 6;
      while (i >= 0 && d[static_cast<std::size_t>(i)] == '9') d[static_cast<std::size_t>(i--)] = '0';
      // All seven digits were 9: the carry makes 1.000000, which is .1 with the point one place
      // further on.
      if (i < 0) {
        d = "1";
        ++k;
      } else {
        ++d[static_cast<std::size_t>(i)];
      }
    }
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    // After the closing zeros are gone, n counts the significant digits and n - k the places
    // needed after the point; n - k is negative for 1500, where n is 2 and k is 4.
    const int n = static_cast<int>(d.size());

    // d read as a whole number has to be scaled by 10^(k - n): 1.5E-07 has d = 15, k = -6 and n =
    // 2, so 15E-8. With at most seven digits, a double is exact enough for printf to give the same
    // digits back.
    const double rounded = std::strtod((d + "E" + std::to_string(k - n)).c_str(), nullptr);
    char layout[64];
    // Plain layout needs at most seven digits before the point and seven places after it. 1E-07
    // takes exactly seven places and stays plain; 1.5E-07 would take eight and gets an exponent.
    if (k <= 7 && n - k <= 7) {
      std::snprintf(layout, sizeof layout, "%.*f", n - k > 0 ? n - k : 0, rounded);
      std::string fixed = layout;
      // The C library writes 0.5 where the expected form is .5.
      if (fixed.rfind("0.", 0) == 0) fixed.erase(0, 1);
      return sign + fixed;
    }
    std::snprintf(layout, sizeof layout, "%.*E", n - 1, rounded);
    return sign + layout;
  }

 private:
  // Digit vectors hold the least significant digit first.
  static std::vector<int> times(const std::vector<int>& digits, std::uint64_t factor) {
    std::vector<int> product;
    std::uint64_t carry = 0;
    for (const int digit : digits) {
      carry += static_cast<std::uint64_t>(digit) * factor;
      product.push_back(static_cast<int>(carry % 10));
      carry /= 10;
    }
    // The carry can hold several digits, since the factor may be a whole 24-bit mantissa; each
    // becomes a digit of its own.
    for (; carry != 0; carry /= 10) product.push_back(static_cast<int>(carry % 10));
    return product;
  }

  static std::string to_string(const std::vector<int>& digits) {
    std::string text;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) text.push_back(static_cast<char>('0' + *it));
    // Leading zeros must go, because number_text takes k from the length of the string. A value of
    // zero keeps one digit.
    const std::size_t first = text.find_first_not_of('0');
    return text.substr(first == std::string::npos ? text.size() - 1 : first);
  }

  // The sum of 0.a and 0.b as its unit digit followed by the fraction.
  static std::string add_fractions(std::string a, std::string b) {
    const std::size_t length = std::max(a.size(), b.size());
    // Fractions line up at the point, so the shorter one is filled up on the right, which leaves
    // its value unchanged.
    a.resize(length, '0');
    b.resize(length, '0');
    std::string sum(length + 1, '0');
    int carry = 0;
    for (std::size_t i = length; i-- > 0;) {
      const int digit = (a[i] - '0') + (b[i] - '0') + carry;
      sum[i + 1] = static_cast<char>('0' + digit % 10);
      carry = digit / 10;
    }
    // Two fractions below 1 add up to less than 2, so the unit digit is 0 or 1.
    sum[0] = static_cast<char>('0' + carry);
    return sum;
  }

  std::vector<std::vector<int>> powers_of_five_;
  std::vector<std::vector<int>> powers_of_two_;
  std::string epsilon_fraction_;
};

const DecimalReference& reference() {
  // Built on the first call and then shared, so the power tables are not worked out again for each
  // value.
  static const DecimalReference instance;
  return instance;
}

void expect_matches_reference(const std::vector<float>& values) {
  int mismatches = 0;
  for (const float value : values) {
    const std::string expected = reference().number_text(value);
    const std::string actual = text_of(value);
    // Every mismatch counts, but only the first 20 are printed, to keep the output readable when
    // many values fail.
    if (actual != expected && ++mismatches <= 20) {
      ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value) << ": got \"" << actual
                    << "\", expected \"" << expected << "\"";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(NumberTextReference, AgreesWithTheTableItself) {
  // These values also stand in the table of fixed strings, so agreeing with text_of ties the
  // reference to those strings.
  for (const float value : {1500.0F, 12345678.0F, 0.5F, -0.5F, 0.0001234F, 1.5E-07F, 1E+20F}) {
    EXPECT_EQ(reference().number_text(value), text_of(value));
  }
  EXPECT_EQ(reference().number_text(1234567.5F), " 1234568");
  EXPECT_EQ(reference().number_text(std::numeric_limits<float>::denorm_min()), " 1.401298E-45");
}

TEST(NumberText, MatchesTheReferenceOnEveryPowerOfTwo) {
  std::vector<float> values;
  for (int e = -149; e <= 127; ++e) {
    const float power = std::ldexp(1.0F, e);
    values.push_back(power);
    values.push_back(-power);
  }
  expect_matches_reference(values);
}

TEST(NumberText, MatchesTheReferenceAroundDecimalBoundaries) {
  std::vector<float> values;
  // Adds the value and three floats on either side, so that both sides of a boundary are tried
  // even when the decimal text is not exactly a float.
  const auto add_neighbours = [&values](float centre) {
    float below = centre;
    float above = centre;
    values.push_back(centre);
    for (int step = 0; step < 3; ++step) {
      below = std::nextafter(below, 0.0F);
      above = std::nextafter(above, std::numeric_limits<float>::max());
      values.push_back(below);
      if (std::isfinite(above)) values.push_back(above);
    }
  };
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> seven_digits(1'000'000, 9'999'999);
  for (int power = -45; power <= 38; ++power) {
    // Powers of ten, where k changes.
    add_neighbours(std::strtof(("1E" + std::to_string(power)).c_str(), nullptr));
    // Halves of the seventh digit, where the rounding turns.
    for (int i = 0; i < 8; ++i) {
      // Seven random digits and a 5 make a tie at the eighth digit: 1234567 with power 3 gives
      // 12345675E-5, or 123.45675.
      const std::string half = std::to_string(seven_digits(random)) + "5E" + std::to_string(power - 8);
      add_neighbours(std::strtof(half.c_str(), nullptr));
    }
    // Seven nines and a 5, where rounding up carries through every digit and k changes.
    add_neighbours(std::strtof(("99999995E" + std::to_string(power - 8)).c_str(), nullptr));
  }
  // At the smallest powers the text can read as 0, and steps towards 0 end there.
  std::erase_if(values, [](float v) { return v == 0 || !std::isfinite(v); });
  expect_matches_reference(values);
}

TEST(NumberText, MatchesTheReferenceOnRandomBitPatterns) {
  std::mt19937 random(7);
  std::vector<float> values;
  while (values.size() < 200'000) {
    // Random bits instead of random values spread the test over all exponents and both signs.
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) values.push_back(value);
  }
  expect_matches_reference(values);
}

TEST(NumberText, MatchesTheReferenceOnDenormalsAndWholeNumbers) {
  std::mt19937 random(11);
  std::vector<float> values;
  // The mask keeps the sign and the 23 fraction bits and clears the exponent, which leaves a
  // denormal or a zero.
  for (int i = 0; i < 20'000; ++i) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0x807FFFFF));
  for (int whole = 1; whole <= 20'000; ++whole) values.push_back(static_cast<float>(whole));
  // This range crosses 2^24 = 16777216, above which floats are 2 apart and odd whole numbers turn
  // into a neighbour.
  for (std::uint32_t whole = 16'777'000; whole <= 16'778'000; ++whole) values.push_back(static_cast<float>(whole));
  expect_matches_reference(values);
}

}  // namespace
}  // namespace trund
