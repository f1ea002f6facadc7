/*
 * Runs a table of command tails through parse_file_control_block and checks the drive byte, the
 * blank-padded name, the zero bytes after it and how much text one call uses up.
 */
#include "services/platform/host/host_file_control_block.h"

#include <gtest/gtest.h>

#include <string>

namespace trund::host {
namespace {

struct ParseCase {
  std::string text;
  std::uint8_t mode;
  std::uint8_t drive;
  std::string name_and_extension;  // bytes 1 to 11
  std::size_t consumed;
};

TEST(HostFileControlBlock, ParsesTheNextWord) {
  // In the second row the blank and "D:" make 3 consumed and the backslash ends the name before it
  // begins; mode 0 stops at the leading blank, consuming nothing.
  const ParseCase cases[] = {
      {" -a D:\\ARC\\060905", 1, 0, "-A         ", 3},
      {" D:\\ARC\\060905 C:\\X", 1, 4, "           ", 3},
      {" calls.log rest", 1, 0, "CALLS   LOG", 10},
      {"  c:longname.text", 1, 3, "LONGNAMETEX", 17},
      {" *.l*", 1, 0, "????????L??", 5},
      {"", 1, 0, "           ", 0},
      {" name", 0, 0, "           ", 0},
      {";,=+name", 1, 0, "NAME       ", 8},
  };
  for (const ParseCase& c : cases) {
    const platform::ParsedFileName parsed = parse_file_control_block(c.text, c.mode);
    EXPECT_EQ(parsed.block[0], c.drive) << c.text;
    EXPECT_EQ(std::string(parsed.block.begin() + 1, parsed.block.begin() + 12), c.name_and_extension) << c.text;
    EXPECT_EQ(parsed.consumed, c.consumed) << c.text;
    for (std::size_t i = 12; i < 16; ++i) EXPECT_EQ(parsed.block[i], 0) << c.text;
  }
}

}  // namespace
}  // namespace trund::host
