#include "services/input_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_sources.h"
#include "failure_of.h"
#include "saved_text_space.h"
#include "test_values.h"

namespace trund {
namespace {

using testing::failure_of;
using testing::SimSources;

TEST(NumberField, FieldsEndAtTheirTerminatorsAndLeaveTheRestForTheNextItem) {
  struct Case {
    std::string bytes;
    std::string field;
    std::string rest;
  };
  const Case cases[] = {
      {"500000\r\nC:\\X\r\n", "500000", "C:\\X\r\n"},
      {"500000   \r\nX", "500000", "X"},
      {"  500000", "500000", ""},
      {"1000 bytes\r\n", "1000", "bytes\r\n"},
      {"1000,2000", "1000", "2000"},
      {"500,000\r\n", "500", "000\r\n"},
      {"12  ,  3", "12", "  3"},
      {"\r\nNEXT", "", "NEXT"},  // an empty line: an empty field, and on to the next line
      {"1\t000\r\n", "1\t000", ""},
      {"\"7\"x,", "\"7\"x", ""},
      {"1000\n2000\n", "1000\n2000\n", ""},  // line feeds alone run on to the end
      {"1000\n\r2000 x", "1000\n2000", "x"},
      {"1\n\r\rZ", "1\n", "Z"},  // the second carriage return follows a dropped one
      {std::string("1\0" "2\0 ,x", 7), "12", "x"},
      // A NUL is not a blank: it ends the leading skip and begins the
      // field, where it is dropped; after the field's blanks it begins
      // the next item; after a carriage return it is no line feed.
      {std::string(" \0 12", 5), "", "12"},
      {std::string("12 \0x", 5), "12", std::string("\0x", 2)},
      {std::string("7\r\0\n", 4), "7", std::string("\0\n", 2)},
      // Dropped, it leaves a carriage return directly after the line feed.
      {std::string("1\n\0\r2 x", 7), "1\n2", "x"},
      // A NUL and then the end: the NUL was the item's first byte, so the
      // item is an empty field, not input past the end.
      {std::string("\0", 1), "", ""},
      {std::string("  \0", 3), "", ""},
      {"12\x1a"
       "34",
       "12", ""},
      {"12 \r5", "12", "5"},
      {"7\r\r\n", "7", "\r\n"},
      {"7 \n", "7", "\n"},
  };
  for (const Case& c : cases) {
    SimSources sim;
    ByteSource source = sim.disk_file(c.bytes);
    EXPECT_EQ(value_of(read_number_field(source)).bytes(), c.field) << c.bytes;
    EXPECT_EQ(SimSources::rest(source), c.rest) << c.bytes;
  }
}

TEST(NumberField, NothingButBlanksBeforeTheEndIsInputPastEnd) {
  for (const std::string bytes : {"", "   ", "\x1a"
                                            "5",
                                  "  \x1a"}) {
    SimSources sim;
    ByteSource source = sim.disk_file(bytes);
    EXPECT_EQ(failure_of([&] { return read_number_field(source); }), 62) << bytes;
  }
}

TEST(Line, LinesEndAtACarriageReturnNotAfterALineFeed) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"C:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n", {"C:\\LOGS\\CALLS.LOG", "D:\\ARC"}},
      {"a\n\rb\r\n", {"a\n\rb"}},
      {"a\r\rb", {"a", "", "b"}},
      {"last", {"last"}},
      {"ab\x1a"
       "cd\r\n",
       {"ab"}},
      {" x, \"y\"\t\x80 \r\n", {" x, \"y\"\t\x80 "}},
      {std::string("a\0b\r\n", 5), {"ab"}},
      {std::string("a\n\0\rb\r\n", 7), {"a\n\rb"}},
      {std::string("\0", 1), {""}},  // a NUL first: an empty line, then the end
      {"\r\n\r\n", {"", ""}},
      {"a\n\n\r\rb", {"a\n\n\r", "b"}},
      {"a\nb\n", {"a\nb\n"}},
  };
  for (const Case& c : cases) {
    SimSources sim;
    ByteSource source = sim.disk_file(c.bytes);
    for (const std::string& line : c.lines) EXPECT_EQ(value_of(read_line(source)).bytes(), line) << c.bytes;
    EXPECT_EQ(failure_of([&] { return read_line(source); }), 62) << c.bytes;
  }
}

TEST(ItemLimit, ItemsHoldAtMost32766Bytes) {
  struct Case {
    std::string bytes;
    Outcome<Text> (*read)(ByteSource&);
    ErrorNumber failure;
  };
  const std::string longest(32766, '7');
  const std::string too_long(32767, '7');
  for (const Case& c : {Case{longest + "\r\n", read_number_field, 0}, Case{too_long + "\r\n", read_number_field, 5},
                        Case{longest, read_line, 0}, Case{too_long + "\r\n", read_line, 5},
                        Case{longest + std::string(10, '\0') + "\r\n", read_line, 0},
                        // Only stored bytes count: not the blanks skipped before
                        // a field, nor a carriage return dropped after a line feed.
                        Case{"   " + longest.substr(1) + "\n\r\r\n", read_number_field, 0}}) {
    SimSources sim;
    ByteSource source = sim.disk_file(c.bytes);
    const Outcome<Text> item = c.read(source);
    EXPECT_EQ(testing::number_of(item), c.failure) << c.bytes.size();
    if (item) {
      EXPECT_EQ(item->length(), 32766u);
    }
  }
}

// The buffer an item is collected in counts against the text space while
// it grows (the old and the new buffer both, as both are held), and is
// given back once the item is a text.
TEST(ItemBuffer, TheGrowingBufferCountsAgainstTheTextSpace) {
  struct Case {
    std::size_t length;
    ErrorNumber failure;
  };
  const testing::SavedTextSpace saved;
  // 1,000 bytes: a buffer of 1,024 beside 512 while it grows, then beside
  // the text; 1,100: 2,048 beside 1,024 while it grows.
  for (const Case& c : {Case{1000, 0}, Case{1100, 14}}) {
    TextSpace::set_capacity(TextSpace::in_use() + 3000);
    const std::size_t before = TextSpace::in_use();
    {
      SimSources sim;
      ByteSource source = sim.disk_file(std::string(c.length, 'x') + "\r\n");
      const Outcome<Text> line = read_line(source);
      EXPECT_EQ(testing::number_of(line), c.failure) << c.length;
      EXPECT_EQ(TextSpace::in_use(), before + (line ? c.length : 0)) << c.length;
    }
    EXPECT_EQ(TextSpace::in_use(), before) << c.length;
  }
}

TEST(LineEnd, ACharacterDeviceReadThroughDosReadsOnABuiltInDeviceDoesNot) {
  SimSources sim;
  ByteSource device = sim.character_device("7\r\nrest");
  EXPECT_EQ(value_of(read_number_field(device)).bytes(), "7");
  EXPECT_EQ(SimSources::rest(device), "rest");

  ByteSource built_in;
  EXPECT_FALSE(built_in.through_dos());
  EXPECT_EQ(failure_of([&] { return read_line(built_in); }), 62);
}

}  // namespace
}  // namespace trund
