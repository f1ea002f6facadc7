/*
 * Checks how numbers are read one after another from a channel: where an item ends, what value it
 * gives and what a failure does to the selection. The fixture puts the bytes in a simulated file
 * and opens it; each read then selects the channel, takes one number and ends the input, so only
 * the channel's position carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_of.h"
#include "test_values.h"
#include "single_of.h"
#include "services/file_input.h"
#include "sim/sim_files.h"
#include "sim/sim_process.h"

namespace trund {
namespace {

using testing::failure_of;

constexpr std::int16_t channel = 7;

struct NumbersFile {
  explicit NumbersFile(const std::string& bytes) {
    files.add_file("C:\\NUMBERS.TXT", bytes);
    completes(input.open_for_input(test_text("numbers.txt"), channel));
  }
  Outcome<Single> next_number() {
    if (const Outcome<> selected = input.select_input_channel(channel); !selected) return selected.failure();
    const Outcome<Single> value = input.input_number();
    // A failed read needs no end here: the failure has already dropped the selection, as the
    // second test checks.
    if (value) input.end_input();
    return value;
  }

  // The simulations come before input, which is built from them, as members are constructed in
  // declaration order.
  sim::SimFiles files;
  sim::SimProcess process;
  FileInput input{files, process};
};

TEST(InputNumber, EachItemStartsWhereThePreviousOneLeftTheChannel) {
  struct Case {
    std::string bytes;
    std::vector<float> numbers;
  };
  // A lone \n does not separate items, while \r\n does: in the second case the first line end
  // closes an empty item, which reads as 0.
  const Case cases[] = {
      {"1000\n2000", {10002000}},
      {"\r\n7\r\n", {0, 7}},
      {"1,000", {1, 0}},
      {"1000 2000\r\n3000", {1000, 2000, 3000}},
      {"12abc 5", {12, 5}},
      {"1\t000", {1000}},
      {std::string("1\0" "2", 3), {12}},
      {"&HFFFF,&O17", {-1, 15}},
  };
  for (const Case& c : cases) {
    NumbersFile file(c.bytes);
    for (const float number : c.numbers) EXPECT_EQ(value_of(file.next_number()), single_of(number)) << c.bytes;
    EXPECT_EQ(failure_of([&] { return file.next_number(); }), 62) << c.bytes;
  }
}

TEST(InputNumber, AFailureEndsTheInputStatement) {
  for (const std::string bytes : {"", "1E39", "1.5%"}) {
    NumbersFile file(bytes);
    completes(file.input.select_input_channel(channel));
    EXPECT_NE(failure_of([&] { return file.input.input_number(); }), 0) << bytes;
    EXPECT_EQ(failure_of([&] { return file.input.input_number(); }), 52) << bytes << ": no channel is selected";
  }
}

}  // namespace
}  // namespace trund
