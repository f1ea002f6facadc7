// parse_number_text on any field: a finite Single or failure 6 or 13.
// Letters count in either case, a minus sign in front of a decimal number
// negates it, and short plain numbers have their exact values.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "invariant.h"
#include "services/failure.h"
#include "services/number_parse.h"
#include "services/text.h"

namespace {

using trund::fuzz::require;

struct Parsed {
  trund::ErrorNumber failure = 0;
  float value = 0;
  friend bool operator==(const Parsed&, const Parsed&) = default;
};

Parsed parse(std::string_view field) {
  const trund::Outcome<trund::Text> text = trund::Text::of(field);
  require(static_cast<bool>(text), "the field is a text");
  const trund::Outcome<trund::Single> value = trund::parse_number_text(*text);
  if (!value) return {value.failure().number(), 0};
  return {0, std::bit_cast<float>(value->bits())};
}

std::string upper_case(std::string_view bytes) {
  std::string folded(bytes);
  for (char& byte : folded) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return folded;
}

bool digit(char byte) { return byte >= '0' && byte <= '9'; }

bool all_of(std::string_view bytes, bool (*test)(char)) {
  for (const char byte : bytes) {
    if (!test(byte)) return false;
  }
  return true;
}

int hex_value(char byte) {
  if (digit(byte)) return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// The value of a field that is a plain decimal integer of up to nine
// digits, or "&H" and up to seven hexadecimal digits; none for any other.
std::optional<float> plain_value(std::string_view field) {
  if (!field.empty() && field.size() <= 9 && all_of(field, digit)) return static_cast<float>(std::stol(std::string(field)));
  if (field.size() < 3 || field.size() > 9 || field[0] != '&' || (field[1] != 'H' && field[1] != 'h')) {
    return std::nullopt;
  }
  long value = 0;
  for (const char byte : field.substr(2)) {
    if (hex_value(byte) < 0) return std::nullopt;
    value = value * 16 + hex_value(byte);
  }
  // Up to FFFFh the value is a signed 16-bit integer.
  if (value <= 0xFFFF) return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
  return static_cast<float>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= trund::Text::max_length) return 0;
  const std::string_view field = trund::fuzz::bytes_of(data, size);
  const Parsed parsed = parse(field);
  if (parsed.failure != 0) {
    require(parsed.failure == trund::error::overflow || parsed.failure == trund::error::type_mismatch,
            "a number fails with 6 or 13");
  } else {
    require(std::isfinite(parsed.value), "a finite Single");
  }
  require(parse(upper_case(field)) == parsed, "letters count in either case");

  // "%" and "&" suffixes take ranges that are not symmetric, so a field
  // holding one of them is left out.
  if (!field.empty() && (digit(field[0]) || field[0] == '.') && field.find_first_of("%&") == std::string_view::npos) {
    const Parsed negated = parse("-" + std::string(field));
    require(negated.failure == parsed.failure && negated.value == -parsed.value, "a minus sign negates");
  }
  if (const std::optional<float> value = plain_value(field)) {
    require(parsed.failure == 0 && parsed.value == *value, "a plain number has its exact value");
  }
  return 0;
}
