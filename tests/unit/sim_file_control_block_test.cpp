// The simulated PC's function 29h answers as DOSBox's DOS does, on the
// cases that the DOSBox tests check too.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sim/sim_programs.h"

namespace trund {
namespace {

// Shows a block as the case file writes it: the drive byte as two hex digits, then the name in
// brackets. Drive C:, number 3, starts with "03 [".
std::string block_text(const platform::FileControlBlock& block) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text{digits[block[0] >> 4], digits[block[0] & 0xF]};
  return text + " [" + sim::block_name(block) + "]";
}

TEST(SimFileControlBlockTest, TwoBlocksFromTheCommandAsDosFillsThem) {
  std::ifstream cases(TRUND_CASES_DIR "/file_control_blocks.txt");
  ASSERT_TRUE(cases.is_open());
  sim::SimProcess process;
  sim::SimPrograms programs(process);
  int checked = 0;
  for (std::string line; std::getline(cases, line);) {
    // An empty line is not skipped: it would fail, because block_text never gives an empty string.
    if (line.starts_with("#")) continue;
    std::istringstream fields(line);
    std::string text, first, second;
    // Only a tab ends a column, so the command text may contain blanks.
    std::getline(fields, text, '\t');
    std::getline(fields, first, '\t');
    std::getline(fields, second, '\t');
    const platform::ParsedFileName parsed = programs.parse_file_name(text, 0x01);
    // The second name is parsed from where the first stopped. Option bit 0 makes function 29h skip
    // leading separators, such as the blank between the two.
    const platform::ParsedFileName next = programs.parse_file_name(std::string_view(text).substr(parsed.consumed), 0x01);
    EXPECT_EQ(block_text(parsed.block), first) << text;
    EXPECT_EQ(block_text(next.block), second) << text;
    ++checked;
  }
  // A case file with nothing but comment lines would otherwise pass unnoticed.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace trund
