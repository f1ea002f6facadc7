// Printing with standard output redirected: the bytes that reach handle 1,
// one write per byte, and the column counted modulo 256.
#include <gtest/gtest.h>

#include "test_values.h"

#include <string>
#include <vector>

#include "console_fixture.h"

namespace trund {
namespace {

struct RedirectedPc : SimulatedPc {
  RedirectedPc() {
    handles.files.stdout_device = disk_file;
    console.console_start();
  }
  const std::string& written() const { return handles.files.stdout_bytes; }
};

// A printed number brings a space on both sides, so "Check " followed by 1500 gives two spaces
// before the digits, and " against " gives two after them. The leading "\r\n" is the empty text
// line. The rows labelled beforehand must come out empty, which shows that the clear reached the
// display while the text did not.
TEST(ConsoleRedirected, ReportLineArrivesAsBytesAndTheDisplayShowsOnlyTheClear) {
  RedirectedPc pc;
  pc.label_rows();
  pc.console.clear_screen();
  pc.console.print_text_line(Text());
  pc.console.print_text(test_text("Check "));
  completes(pc.console.print_number(Single::nearest(1500)));
  pc.console.print_text(test_text(" against "));
  completes(pc.console.print_number_line(Single::nearest(1000)));
  EXPECT_EQ(pc.written(), "\r\nCheck  1500  against  1000 \r\n");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(pc.row(row), "") << "row " << row;
  EXPECT_EQ(pc.calls_starting("store_cells"), 0);
  EXPECT_EQ(pc.console.state().redirected_column, 1);
}

// One item printed on a fresh console. The column counts from 1, so two written characters leave
// it at 3.
struct BytesCase {
  const char* name;
  std::string item;
  std::string written;
  std::uint8_t column;  // redirected_column after the item
};

class RedirectedBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(RedirectedBytes, AreWrittenOnePerCall) {
  RedirectedPc pc;
  pc.console.print_text(test_text(GetParam().item));
  EXPECT_EQ(pc.written(), GetParam().written);
  EXPECT_EQ(pc.console.state().redirected_column, GetParam().column);
  // Expects as many writes as there are bytes, all of size 1: "one\r\ntwo" needs eight.
  EXPECT_EQ(pc.handles.write_sizes, std::vector<std::size_t>(GetParam().written.size(), 1));
  EXPECT_EQ(pc.display.beeps, 0);
  EXPECT_TRUE(pc.display.calls.empty());
}

// Tab stops lie at columns 1, 9, 17 and so on, and a tab goes out as a single byte while the
// column jumps: "abcd" ends at column 5 and the tab moves it to 9. Backspace and escape count as
// one column like other bytes, so six control bytes lead from 1 to 7. The NUL case passes its
// length 4, because a string built from the bare literal would stop at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Console, RedirectedBytes,
    testing::Values(BytesCase{"NulIsNeverWritten", std::string("a\0b\0", 4), "ab", 3},
                    BytesCase{"LineFeedBecomesCrLf", "one\ntwo", "one\r\ntwo", 4},
                    BytesCase{"CarriageReturnBecomesCrLf", "one\rtwo", "one\r\ntwo", 4},
                    BytesCase{"TabFromColumnFiveGoesToNine", "abcd\t", "abcd\t", 9},
                    BytesCase{"TabFromColumnEightGoesToNine", "abcdefg\t", "abcdefg\t", 9},
                    BytesCase{"TabFromColumnNineGoesToSeventeen", "abcdefgh\t", "abcdefgh\t", 17},
                    BytesCase{"TabFromColumnOneGoesToNine", "\t", "\t", 9},
                    BytesCase{"VerticalTabAndFormFeedAreWrittenAndRestartTheLine", "ab\vc\f", "ab\vc\f", 1},
                    BytesCase{"BellIsWrittenAndDoesNotBeep", "\a", "\a", 2},
                    BytesCase{"OtherControlsAreWrittenAsTheyAre", "\x1C\x1D\x1E\x1F\x08\x1B", "\x1C\x1D\x1E\x1F\x08\x1B", 7},
                    BytesCase{"LongTextDoesNotWrap", std::string(100, 'x'), std::string(100, 'x'), 101}),
    [](const testing::TestParamInfo<BytesCase>& case_info) { return std::string(case_info.param.name); });

// Starting at column 1, 255 characters give 256, which is stored as 0 and still counts as a full
// line, so "y" gets a line end first. With 256 characters the count is 257, stored as 1, which
// looks like the start of a line, and "y" follows directly.
TEST(ConsoleRedirected, ColumnCountsModulo256) {
  RedirectedPc pc;
  pc.console.print_text(test_text(std::string(255, 'x')));
  EXPECT_EQ(pc.console.state().redirected_column, 0);
  pc.console.print_text(test_text("y"));
  EXPECT_EQ(pc.written().substr(255), "\r\ny") << "255 characters on the line: the item needs a new one";
  EXPECT_EQ(pc.console.state().redirected_column, 2);

  RedirectedPc wrapped;
  wrapped.console.print_text(test_text(std::string(256, 'x')));
  EXPECT_EQ(wrapped.console.state().redirected_column, 1);
  wrapped.console.print_text(test_text("y"));
  EXPECT_EQ(wrapped.written().substr(256), "y") << "256 characters count as none";
}

// 250 characters lead to column 251. The next stop after 249 is 257, and 257 modulo 256 is 1.
TEST(ConsoleRedirected, TabNearTheTopOfTheCountWrapsToColumnOne) {
  RedirectedPc pc;
  pc.console.print_text(test_text(std::string(250, 'x') + "\t"));
  EXPECT_EQ(pc.console.state().redirected_column, 1);
}

// Column 101 is past the 80 columns of a line, so the next item starts a new one even when it has
// no bytes. Then 10 and 70 characters fill exactly 80 and stay together, and "z" is the first that
// does not fit. The 102 bytes skipped are the 100 x and their line end.
TEST(ConsoleRedirected, ItemAfterALineLongerThanTheScreenBeginsANewLine) {
  RedirectedPc pc;
  pc.console.print_text(test_text(std::string(100, 'x')));
  pc.console.print_text(Text());
  EXPECT_EQ(pc.written(), std::string(100, 'x') + "\r\n") << "even an empty item";
  pc.console.print_text(test_text("1234567890"));
  pc.console.print_text(test_text(std::string(70, 'y')));
  pc.console.print_text(test_text("z"));
  EXPECT_EQ(pc.written().substr(102), "1234567890" + std::string(70, 'y') + "\r\nz");
}

// The 7 characters of "Error, " and 74 more make 81, one too many, so the line end comes before
// the item and the item is not split. The last text has 11 characters, and 74 + 11 is again over
// 80.
TEST(ConsoleRedirected, ItemThatDoesNotFitGetsALineEndFirst) {
  RedirectedPc pc;
  pc.console.print_text(test_text("Error, "));
  pc.console.print_text(test_text(std::string(74, 'N')));
  pc.console.print_text_line(test_text(" not found!"));
  EXPECT_EQ(pc.written(), "Error, \r\n" + std::string(74, 'N') + "\r\n not found!\r\n");
}

// All six bytes of "lost\r\n" are tried although the first is refused, and the column moves as if
// they had arrived. It is back at 1 after the line end, so "kept" goes out without another one.
TEST(ConsoleRedirected, RefusedWritesAreIgnoredAndTheTextGoesOn) {
  RedirectedPc pc;
  pc.handles.writes_fail = true;
  pc.console.print_text_line(test_text("lost"));
  EXPECT_EQ(pc.handles.write_sizes.size(), 6U);
  EXPECT_EQ(pc.console.state().redirected_column, 1);
  pc.handles.writes_fail = false;
  pc.console.print_text(test_text("kept"));
  EXPECT_EQ(pc.written(), "kept");
}

// The redirected column belongs to the output and not to the screen: after "abc" it is 4, and the
// clear must leave it there.
TEST(ConsoleRedirected, ClearScreenActsOnTheDisplayAndWritesNothing) {
  RedirectedPc pc;
  pc.label_rows();
  pc.console.print_text(test_text("abc"));
  pc.console.clear_screen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(pc.row(row), "") << "row " << row;
  EXPECT_EQ(pc.written(), "abc");
  EXPECT_EQ(pc.console.state().redirected_column, 4);
  EXPECT_TRUE(pc.console.state().display_used);
}

}  // namespace
}  // namespace trund
