// number_text against snprintf("%.7G") and parse_number_text against
// strtod, each pair on the same values.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "services/number_parse.h"
#include "services/number_text.h"

namespace {

constexpr std::size_t value_count = 4096;  // a power of two: the index wraps with a mask

// Finite Singles from random bit patterns: every exponent equally likely.
std::vector<float> make_bit_patterns() {
  // The seed is fixed, so each run measures the same values; std::mt19937 gives the same sequence
  // with every standard library.
  std::mt19937 random(1);
  std::vector<float> values;
  while (values.size() < value_count) {
    const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // An exponent field of all ones means infinity or NaN. Such draws are dropped, so the loop
    // counts values kept, not draws.
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

// Byte counts up to 2^31, what the program itself prints.
std::vector<float> make_byte_counts() {
  std::mt19937 random(2);
  // Both ends are included, so 2^31 itself can come up. The cast to float below rounds counts
  // above 2^24: 16777217 becomes 16777216.
  std::uniform_int_distribution<std::uint32_t> count(0, 0x8000'0000);
  std::vector<float> values;
  while (values.size() < value_count) values.push_back(static_cast<float>(count(random)));
  return values;
}

// These two must stand before the text vectors: globals of one source file are initialized in
// order, and printed() reads them.
const std::vector<float> bit_patterns = make_bit_patterns();
const std::vector<float> byte_counts = make_byte_counts();

std::vector<std::string> printed(const std::vector<float>& values, const char* format) {
  std::vector<std::string> texts;
  for (const float value : values) {
    // Room for the longest text made here: "%.17E" gives at most 24 characters, as in "-d.(17
    // digits)E-38".
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    texts.emplace_back(text);
  }
  return texts;
}

// Texts that read back to the same Single ("%.9G"), whole byte counts, and
// texts of 18 significant digits with an exponent, the longest that count.
const std::vector<std::string> round_trip_texts = printed(bit_patterns, "%.9G");
const std::vector<std::string> byte_count_texts = printed(byte_counts, "%.0f");
// One digit before the point and 17 after it make the 18.
const std::vector<std::string> eighteen_digit_texts = printed(bit_patterns, "%.17E");

void number_text(benchmark::State& state, const std::vector<float>* values) {
  std::size_t i = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps the unused result alive, so the compiler cannot drop the call being
    // timed.
    benchmark::DoNotOptimize(trund::number_text(trund::Single::from_bits(std::bit_cast<std::uint32_t>((*values)[i]))));
    // 4095 + 1 = 4096, and 4096 & 4095 = 0. This stays in bounds because each vector holds exactly
    // value_count entries.
    i = (i + 1) & (value_count - 1);
  }
}

void library_snprintf_7G(benchmark::State& state, const std::vector<float>* values) {
  std::size_t i = 0;
  char text[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.7G", static_cast<double>((*values)[i])));
    // Makes the compiler treat the characters written to text as read.
    benchmark::ClobberMemory();
    i = (i + 1) & (value_count - 1);
  }
}

void parse_number_text(benchmark::State& state, const std::vector<std::string>* texts) {
  std::vector<trund::Text> fields;
  // Built before the timed loop, so that only parsing is measured.
  for (const std::string& text : *texts) fields.push_back(*trund::Text::of(text));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(trund::parse_number_text(fields[i]));
    i = (i + 1) & (value_count - 1);
  }
}

void library_strtod(benchmark::State& state, const std::vector<std::string>* texts) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod((*texts)[i].c_str(), nullptr));
    i = (i + 1) & (value_count - 1);
  }
}

// The second argument only labels the case; the third is the pointer handed to the function after
// state.
BENCHMARK_CAPTURE(number_text, bit_patterns, &bit_patterns);
BENCHMARK_CAPTURE(library_snprintf_7G, bit_patterns, &bit_patterns);
BENCHMARK_CAPTURE(number_text, byte_counts, &byte_counts);
BENCHMARK_CAPTURE(library_snprintf_7G, byte_counts, &byte_counts);

BENCHMARK_CAPTURE(parse_number_text, round_trip_texts, &round_trip_texts);
BENCHMARK_CAPTURE(library_strtod, round_trip_texts, &round_trip_texts);
BENCHMARK_CAPTURE(parse_number_text, byte_count_texts, &byte_count_texts);
BENCHMARK_CAPTURE(library_strtod, byte_count_texts, &byte_count_texts);
BENCHMARK_CAPTURE(parse_number_text, eighteen_digit_texts, &eighteen_digit_texts);
BENCHMARK_CAPTURE(library_strtod, eighteen_digit_texts, &eighteen_digit_texts);

}  // namespace

BENCHMARK_MAIN();
