// The console's start, the hand-over of the screen to a command and its
// take-back, the end, and the line ends of the fatal report.
#include <gtest/gtest.h>

#include "test_values.h"

#include <string>
#include <vector>

#include "console_fixture.h"

namespace trund {
namespace {

// Device words for handles 1 and 0 with the expected answers. A handle counts as the console when
// bit 0x80 is set together with bit 0x01 or 0x02: 0x0081 and 0x0082 pass, while 0x0084 has neither
// low bit and is redirected.
struct DeviceCase {
  std::uint16_t stdout_word;
  std::uint16_t stdin_word;
  bool stdout_redirected;
  bool stdin_redirected;
};

class RedirectionTest : public testing::TestWithParam<DeviceCase> {};

// Handle 1 at the start; handle 0 only when its answer is first needed,
// and once.
TEST_P(RedirectionTest, AsksHandleOneThenZeroForTheConsoleDevice) {
  SimulatedPc pc;
  pc.handles.files.stdout_device = GetParam().stdout_word;
  pc.handles.files.stdin_device = GetParam().stdin_word;
  pc.console.console_start();
  EXPECT_EQ(pc.console.stdout_redirected(), GetParam().stdout_redirected);
  EXPECT_EQ(pc.handles.described, (std::vector<platform::Handle>{1}));
  EXPECT_EQ(pc.console.stdin_redirected(), GetParam().stdin_redirected);
  // Asked a second time on purpose: the list below must still hold a single 0, which shows that
  // the first answer was kept.
  EXPECT_EQ(pc.console.stdin_redirected(), GetParam().stdin_redirected);
  EXPECT_EQ(pc.handles.described, (std::vector<platform::Handle>{1, 0}));
}

// 0080h alone is a character device that is not the console (NUL, a
// printer); 0003h without 0080h is a disk file.
INSTANTIATE_TEST_SUITE_P(Console, RedirectionTest,
                         testing::Values(DeviceCase{0x80D3, 0x80D3, false, false},
                                         DeviceCase{0x0081, 0x0082, false, false},
                                         DeviceCase{0x0000, 0x80D3, true, false},
                                         DeviceCase{0x80D3, 0x0084, false, true},
                                         DeviceCase{0x0080, 0x0080, true, true},
                                         DeviceCase{0x0003, 0x0003, true, true}));

TEST(ConsoleStart, AHandleThatCannotBeDescribedCountsAsRedirected) {
  SimulatedPc pc;
  // Set before the start because handle 1 is described there; handle 0 fails later, at its first
  // question.
  pc.handles.descriptions_fail = true;
  pc.console.console_start();
  EXPECT_TRUE(pc.console.stdout_redirected());
  EXPECT_TRUE(pc.console.stdin_redirected());
}

// Sizes, page and cursor are unusual so that a built-in default could not pass. The display counts
// from 0 and the console from 1, so cursor 10,7 becomes row 11, column 8. The text window ends one
// row above the bottom of the screen, at 42 of 43.
TEST(ConsoleStart, TakesSizePageAndCursorAndChangesNothing) {
  SimulatedPc pc(40, 43);
  pc.display.mode = 1;
  pc.display.active_page = 3;
  pc.display.place_cursor(3, 10, 7);
  pc.display.shape = 0x0506;
  pc.console.console_start();
  const ConsoleState& state = pc.console.state();
  EXPECT_EQ(state.screen_width, 40);
  EXPECT_EQ(state.screen_rows, 43);
  EXPECT_EQ(state.text_window.bottom_row, 42);
  EXPECT_EQ(state.text_window.right_column, 40);
  EXPECT_EQ(state.output_position, (ScreenPosition{11, 8}));
  EXPECT_EQ(state.start_mode, 1);
  EXPECT_EQ(state.start_page, 3);
  EXPECT_EQ(state.start_shape, 0x0506);
  EXPECT_EQ(state.redirected_column, 1);
  EXPECT_FALSE(state.start_scroll_pending);
  EXPECT_FALSE(state.display_used);
  EXPECT_TRUE(pc.display.calls.empty());
}

// Zero-based 30,90 lies outside 80 by 25. The row is held to 24, the last of the text window, and
// the column to 81, one past the last; a scroll is marked as pending.
TEST(ConsoleStart, CursorOutsideTheScreenIsTakenAsOnItsEdge) {
  SimulatedPc pc;
  pc.display.place_cursor(0, 30, 90);
  pc.console.console_start();
  EXPECT_EQ(pc.position(), (ScreenPosition{24, 81}));
  EXPECT_TRUE(pc.console.state().start_scroll_pending);
}

// The single row is counted as two so that the text window keeps one row. The line end has to
// clear "only" before "row" is printed; otherwise the leftover letter would make it "rowy".
TEST(ConsoleStart, ScreenOfOneRowStillHasATextWindow) {
  SimulatedPc pc(80, 1);
  pc.console.console_start();
  EXPECT_EQ(pc.console.state().screen_rows, 2);
  pc.console.print_text_line(test_text("only"));
  pc.console.print_text(test_text("row"));
  EXPECT_EQ(pc.row(1), "row");
}

struct ShapeCase {
  std::uint8_t mode;
  std::uint16_t shape_at_start;
  std::uint16_t restored;
};

class StartShape : public testing::TestWithParam<ShapeCase> {};

// Printing "abc" from row 4, column 9 leaves the output at column 12, which is 3,11 counted from
// 0. Calls are cleared before console_end so that only its own three remain; the last is judged by
// the shape it leaves.
TEST_P(StartShape, IsPutBackAtTheEndOrTheNormalShapeWhenItShowedNoCursor) {
  SimulatedPc pc;
  pc.display.mode = GetParam().mode;
  pc.display.shape = GetParam().shape_at_start;
  pc.start_at(4, 9);
  pc.console.print_text(test_text("abc"));
  pc.display.calls.clear();
  pc.console.console_end();
  ASSERT_EQ(pc.display.calls.size(), 3U);
  EXPECT_EQ(pc.display.calls[0], "set_active_page 0");
  EXPECT_EQ(pc.display.calls[1], "set_cursor_position 0 3,11");
  EXPECT_EQ(pc.display.shape, GetParam().restored);
}

// The high byte is the cursor's first line and the low byte its last. 0x0707 is a visible one-line
// cursor and is kept. 0x2707 has the hiding bit 0x20 in its high byte, and 0x0706 starts below its
// end, so both give way to the mode's normal shape: 0x0607 in mode 3, 0x0B0C in mode 7.
INSTANTIATE_TEST_SUITE_P(Console, StartShape,
                         testing::Values(ShapeCase{3, 0x0607, 0x0607}, ShapeCase{3, 0x0007, 0x0007},
                                         ShapeCase{3, 0x0707, 0x0707}, ShapeCase{3, 0x2707, 0x0607},
                                         ShapeCase{3, 0x0706, 0x0607}, ShapeCase{7, 0x2707, 0x0B0C},
                                         ShapeCase{7, 0x0C0B, 0x0B0C}));

// Text sent to a file does not count as using the display, so the end has no page, cursor or shape
// to put back.
TEST(ConsoleEnd, DoesNothingWhenTheDisplayWasNeverUsed) {
  SimulatedPc pc;
  pc.handles.files.stdout_device = disk_file;
  pc.console.console_start();
  pc.console.print_text_line(test_text("to the file"));
  pc.console.console_end();
  EXPECT_TRUE(pc.display.calls.empty());
}

// Three letters from row 3, column 1 put the output at column 4, or 2,3 counted from 0. Unlike
// console_end, the hand-over does not set the page.
TEST(ConsoleHandOver, ShowsTheCursorAtTheOutputPositionWithTheNormalShape) {
  SimulatedPc pc;
  pc.display.mode = 7;
  pc.start_at(3, 1);
  pc.console.print_text(test_text("abc"));
  pc.display.calls.clear();
  pc.console.console_hand_over();
  const std::vector<std::string> expected{"set_cursor_position 0 2,3", "set_cursor_shape 0B0C"};
  EXPECT_EQ(pc.display.calls, expected);
}

// Between hand-over and take-back the child writes where it likes.
struct ChildRun {
  SimulatedPc pc;
  // The device word must be set before start_at, because the console asks about handle 1 during
  // its start. "before" then goes to row 5 or to the file, leaving an unfinished line in either
  // case.
  explicit ChildRun(bool stdout_redirected) {
    if (stdout_redirected) pc.handles.files.stdout_device = disk_file;
    pc.label_rows();
    pc.start_at(5, 1);
    pc.console.print_text(test_text("before"));
    pc.console.console_hand_over();
  }
  // Takes a 1-based position on page 0. Clearing the calls after placing the cursor leaves only
  // those of the take-back for the tests to check.
  void child_leaves_cursor_at(int row, int column) {
    pc.display.place_cursor(0, static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1));
    pc.display.calls.clear();
    pc.console.console_take_back();
  }
};

TEST(ConsoleTakeBack, TakesTheChildsCursorAndHidesItAgain) {
  ChildRun run(false);
  run.child_leaves_cursor_at(10, 5);
  EXPECT_EQ(run.pc.position(), (ScreenPosition{10, 5}));
  EXPECT_EQ(run.pc.display.calls, (std::vector<std::string>{"set_cursor_shape 2707"}));
  // Printing starts at column 5 of "row 10", so "after" covers the "10" and the label's first four
  // characters stay.
  run.pc.console.print_text(test_text("after"));
  EXPECT_EQ(run.pc.row(10), "row after");
}

TEST(ConsoleTakeBack, ChildsCursorOnRowRBeginsANewLineInTheTextWindow) {
  ChildRun run(false);
  // The two trailing blanks cover the "25" of the label "row 25"; without them the row would read
  // "C:\>25". The row helper cuts them off again before the comparison.
  run.pc.display.show_text(24, "C:\\>  ");
  run.child_leaves_cursor_at(25, 5);
  EXPECT_EQ(run.pc.position(), (ScreenPosition{24, 1}));
  // Only rows 1 to 24 scroll, written 0 to 23 here. So "row 24" moves up to row 23, row 24 becomes
  // blank for new output, and the child's text on row 25 stays.
  EXPECT_EQ(run.pc.calls_starting("scroll_up 1 0,0-23,79 07"), 1);
  EXPECT_EQ(run.pc.row(23), "row 24");
  EXPECT_EQ(run.pc.row(24), "");
  EXPECT_EQ(run.pc.row(25), "C:\\>");
  EXPECT_EQ(run.pc.display.shape, platform::hidden_cursor_shape);
}

// The new line goes to where the output goes: it ends "before" in the file and sets the file's
// column back to 1, while the screen is not scrolled.
TEST(ConsoleTakeBack, ChildsCursorOnRowRWithRedirectedOutputWritesTheLineEnd) {
  ChildRun run(true);
  run.child_leaves_cursor_at(25, 5);
  EXPECT_EQ(run.pc.handles.files.stdout_bytes, "before\r\n");
  EXPECT_EQ(run.pc.calls_starting("scroll_up"), 0);
  EXPECT_EQ(run.pc.row(24), "row 24");
  EXPECT_EQ(run.pc.console.state().redirected_column, 1);
}

TEST(ConsoleEnd, PutsBackTheStartPageAfterAChildChangedIt) {
  SimulatedPc pc;
  pc.display.active_page = 1;
  pc.display.place_cursor(1, 2, 0);
  pc.console.console_start();
  pc.console.print_text(test_text("x"));
  pc.console.console_hand_over();
  // Changes the page directly, as a child would, without the console being told. The end must
  // still return to page 1, with its cursor just after the "x" at zero-based 2,1.
  pc.display.active_page = 0;
  pc.console.console_take_back();
  pc.console.console_end();
  EXPECT_EQ(pc.display.active_page, 1);
  EXPECT_EQ(pc.display.cursor_positions[1], (sim::SimCursor{2, 1}));
}

struct DosLineEndCase {
  ScreenPosition before;
  ScreenPosition after;
};

class DosLineEnd : public testing::TestWithParam<DosLineEndCase> {};

// The call only moves the position the console keeps. The empty call list shows that it neither
// scrolls nor sets the display cursor.
TEST_P(DosLineEnd, MovesToTheNextRowAndStaysOnTheBottomOfTheTextWindow) {
  SimulatedPc pc;
  pc.start_at(GetParam().before.row, GetParam().before.column);
  pc.console.dos_line_end_written();
  EXPECT_EQ(pc.position(), GetParam().after);
  EXPECT_TRUE(pc.display.calls.empty());
}

// From column 81 of row 23 the result is row 24, so a full line does not cost an extra row. A
// start on row 25 is already held to row 24, and the line end stays there.
INSTANTIATE_TEST_SUITE_P(Console, DosLineEnd,
                         testing::Values(DosLineEndCase{{5, 10}, {6, 1}}, DosLineEndCase{{23, 81}, {24, 1}},
                                         DosLineEndCase{{24, 7}, {24, 1}}, DosLineEndCase{{25, 7}, {24, 1}}));

}  // namespace
}  // namespace trund
