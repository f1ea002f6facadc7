// Printing to the display: the fit rule, deferred wrapping, line ends that
// scroll only the text window, tabs, the control characters, and the two
// ways of storing an item.
#include <gtest/gtest.h>

#include "test_values.h"

#include <functional>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace trund {
namespace {

using Printing = std::function<void(Console&)>;

// One printing sequence on a cleared 80 by 25 screen and what it must leave. Rows and columns
// count from 1; column 81 means that the row is full and its line end is put off until more output
// needs it.
struct LayoutCase {
  const char* name;
  Printing printing;
  std::vector<std::string> rows;  // rows 1, 2, ... as they must read
  ScreenPosition position;
};

class ItemLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ItemLayout, PlacesTheItemsAndTheOutputPosition) {
  SimulatedPc pc;
  pc.start_cleared();
  GetParam().printing(pc.console);
  // Row texts come without their trailing blanks, so "Error, " alone on a row is expected as
  // "Error,". An empty text at the end of the list shows that nothing spilled onto that row.
  for (std::size_t index = 0; index < GetParam().rows.size(); ++index) {
    EXPECT_EQ(pc.row(static_cast<int>(index) + 1), GetParam().rows[index]) << "row " << index + 1;
  }
  EXPECT_EQ(pc.position(), GetParam().position);
}

const std::string a80(80, 'a');
// "Error, " takes 7 columns and leaves 73: this name is one byte too long for the row, and name73
// fills it exactly.
const std::string name74(74, 'N');
const std::string name73(73, 'M');

INSTANTIATE_TEST_SUITE_P(
    Console, ItemLayout,
    testing::Values(
        LayoutCase{"ExactlyFullRowThenLineEndLeavesNoEmptyRow",
                   [](Console& c) {
                     // The line end uses up the one the full row had put off, so "b" lands on row
                     // 2 and not on row 3.
                     c.print_text_line(test_text(a80));
                     c.print_text(test_text("b"));
                   },
                   {a80, "b", ""}, {2, 2}},
        LayoutCase{"OneByteMoreThanARowWrapsItsLastByte",
                   [](Console& c) { c.print_text(test_text(a80 + "b")); }, {a80, "b", ""}, {2, 2}},
        LayoutCase{"FullRowDefersTheWrap", [](Console& c) { c.print_text(test_text(a80)); }, {a80, ""}, {1, 81}},
        LayoutCase{"EmptyTextOnAFullRowMakesNoLineEnd",
                   [](Console& c) {
                     c.print_text(test_text(a80));
                     // An empty item needs no room, so it must not set off the line end that is
                     // waiting.
                     c.print_text(Text());
                   },
                   {a80, ""}, {1, 81}},
        LayoutCase{"EmptyLineFromAFullRowAdvancesOneRow",
                   [](Console& c) {
                     c.print_text(test_text(a80));
                     // This one ends the full row 1. The second starts at column 1 of row 2 and
                     // leaves that row empty, which puts "c" on row 3.
                     c.print_text_line(Text());
                     c.print_text_line(Text());
                     c.print_text(test_text("c"));
                   },
                   {a80, "", "c"}, {3, 2}},
        // "An empty line" is one line end: away from column 1 it ends the
        // line and leaves no empty row.
        LayoutCase{"EmptyLineAwayFromColumnOneOnlyEndsTheLine",
                   [](Console& c) {
                     c.print_text(test_text("ab"));
                     c.print_text_line(Text());
                     c.print_text(test_text("c"));
                   },
                   {"ab", "c", ""}, {2, 2}},
        LayoutCase{"NameThatDoesNotFitBeginsTheNextRow",
                   [](Console& c) {
                     // The name does not fit and moves to row 2 as a whole, ending in column 74.
                     // The last item is 11 bytes and only 6 columns are left, so it moves on to
                     // row 3 and keeps its leading blank.
                     c.print_text(test_text("Error, "));
                     c.print_text(test_text(name74));
                     c.print_text_line(test_text(" not found!"));
                   },
                   {"Error,", name74, " not found!", ""}, {4, 1}},
        LayoutCase{"NameThatFillsTheRowPushesTheRestToTheNext",
                   [](Console& c) {
                     // 7 + 73 = 80 fills row 1, so the last item starts on row 2 and its line end
                     // leaves the position on row 3.
                     c.print_text(test_text("Error, "));
                     c.print_text(test_text(name73));
                     c.print_text_line(test_text(" not found!"));
                   },
                   {"Error, " + name73, " not found!", ""}, {3, 1}},
        LayoutCase{"ItemOfTheLastFreeColumnsStaysOnTheRow",
                   [](Console& c) {
                     // 74 + 6 = 80: an item that ends exactly in the last column still fits.
                     c.print_text(test_text(std::string(74, 'x')));
                     c.print_text(test_text("123456"));
                   },
                   {std::string(74, 'x') + "123456", ""}, {1, 81}},
        LayoutCase{"LongItemBeginsAtColumnOneAndWraps",
                   [](Console& c) {
                     // An item longer than a row cannot fit anywhere. It still gets a line end
                     // first, then fills row 2 and puts its last 5 bytes on row 3.
                     c.print_text(test_text("ab"));
                     c.print_text(test_text(std::string(85, 'L')));
                   },
                   {"ab", std::string(80, 'L'), "LLLLL"}, {3, 6}},
        LayoutCase{"CarriageReturnInsideATextIsALineEnd",
                   [](Console& c) { c.print_text(test_text("one\rtwo\nthree")); }, {"one", "two", "three"}, {3, 6}}),
    [](const testing::TestParamInfo<LayoutCase>& case_info) { return std::string(case_info.param.name); });

// The text window is rows 1 to 24, given to the scroll call counted from 0 as 0,0 to 23,79. Row 25
// lies outside it and must keep its text.
TEST(ConsoleDisplay, LineEndOnTheBottomWindowRowScrollsTheWindowButNotRowR) {
  SimulatedPc pc;
  pc.label_rows();
  pc.start_at(24, 1);
  pc.console.print_text_line(test_text("bottom"));
  EXPECT_EQ(pc.row(1), "row 2");
  EXPECT_EQ(pc.row(22), "row 23");
  EXPECT_EQ(pc.row(23), "bottom");
  EXPECT_EQ(pc.row(24), "");
  EXPECT_EQ(pc.row(25), "row 25");
  EXPECT_EQ(pc.position(), (ScreenPosition{24, 1}));
  EXPECT_EQ(pc.calls_starting("scroll_up 1 0,0-23,79 07"), 1);
}

TEST(ConsoleDisplay, StartedOnRowRTheFirstOutputScrollsOnceAndShowsOnRowRMinusOne) {
  SimulatedPc pc;
  pc.label_rows();
  pc.start_at(25, 6);
  // Starting may only read the display. The scroll that makes room is put off until the first
  // output.
  EXPECT_TRUE(pc.display.calls.empty()) << "console_start changed the display";
  // The cursor stood on row 25, but output may only go to row 24, so the position is moved up with
  // its column kept.
  EXPECT_EQ(pc.position(), (ScreenPosition{24, 6}));
  pc.console.print_text(test_text("first"));
  pc.console.print_text(test_text(" second"));
  EXPECT_EQ(pc.row(23), "row 24");
  EXPECT_EQ(pc.row(24), "     first second");
  EXPECT_EQ(pc.row(25), "row 25");
  // The second item must not scroll again: the pending scroll is used up by the first.
  EXPECT_EQ(pc.calls_starting("scroll_up"), 1);
}

// The pending scroll comes on top of what the first use does: a line end
// on the bottom window row scrolls once more.
TEST(ConsoleDisplay, StartedOnRowRAFirstLineEndScrollsTwice) {
  SimulatedPc pc;
  pc.label_rows();
  pc.start_at(25, 1);
  pc.console.print_text_line(Text());
  pc.console.print_text(test_text("next"));
  // Two scrolls bring the old row 24 to row 22. The row that the empty line ended is now row 23,
  // and "next" stands on row 24.
  const std::vector<std::string> rows_21_to_25{"row 23", "row 24", "", "next", "row 25"};
  for (int row = 21; row <= 25; ++row) {
    EXPECT_EQ(pc.row(row), rows_21_to_25[static_cast<std::size_t>(row - 21)]) << "row " << row;
  }
  EXPECT_EQ(pc.calls_starting("scroll_up 1"), 2);
}

TEST(ConsoleDisplay, StartedOnRowRAClearScreenStillClearsEverything) {
  SimulatedPc pc;
  pc.label_rows();
  pc.start_at(25, 1);
  pc.console.clear_screen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(pc.row(row), "") << "row " << row;
  EXPECT_EQ(pc.position(), (ScreenPosition{1, 1}));
}

TEST(ConsoleDisplay, ClearScreenBlanksWindowThenRowRWithAttribute07) {
  SimulatedPc pc;
  // Filled with another character and another attribute, so a cell that was missed shows whichever
  // of the two was not reset.
  for (std::uint8_t row = 0; row < 25; ++row) pc.display.show_text(row, std::string(80, '#'), 0x1F);
  pc.start_at(12, 40);
  pc.console.clear_screen();
  for (std::uint8_t row = 0; row < 25; ++row) {
    for (std::uint8_t column = 0; column < 80; ++column) {
      ASSERT_EQ(pc.display.cell(0, row, column), (sim::SimCell{0x20, 0x07})) << int{row} << "," << int{column};
    }
  }
  EXPECT_EQ(pc.position(), (ScreenPosition{1, 1}));
  // The whole order is fixed here: the cursor is hidden first, a scroll by 0 lines blanks the
  // window of rows 1 to 24, and row 25, which that scroll leaves out, is overwritten with 80
  // blanks.
  const std::vector<std::string> expected{"set_cursor_shape 2707", "scroll_up 0 0,0-23,79 07",
                                          "set_cursor_position 0 24,0", "write_repeated 0 20 07 80"};
  EXPECT_EQ(pc.display.calls, expected);
}

struct TabCase {
  int columns;
  int start_column;
  std::vector<std::string> rows;
  ScreenPosition position;
};

class Tabs : public testing::TestWithParam<TabCase> {};

// Each case prints one item: start_column - 1 dots, a tab and "Z", over a
// screen of '#' so that the written blanks show (the row texts have their
// trailing blanks cut off).
TEST_P(Tabs, WriteBlanksUpToTheNextStopOrTheFullRow) {
  // The item is printed from column 1, so the fit rule makes no line end before it and the tab is
  // met at start_column.
  const TabCase& tab = GetParam();
  const auto width = static_cast<std::size_t>(tab.columns);
  SimulatedPc pc(static_cast<std::uint8_t>(tab.columns), 25);
  for (std::uint8_t row = 0; row < 3; ++row) pc.display.show_text(row, std::string(width, '#'));
  pc.start_at(1, 1);
  pc.console.print_text(test_text(std::string(static_cast<std::size_t>(tab.start_column - 1), '.') + "\tZ"));
  for (std::size_t index = 0; index < tab.rows.size(); ++index) {
    EXPECT_EQ(pc.row(static_cast<int>(index) + 1), tab.rows[index]) << "row " << index + 1;
  }
  EXPECT_EQ(pc.position(), tab.position);
}

// Stops lie 8 columns apart, at 9, 17 and so on. From column 5 the tab writes 4 blanks, "Z" stands
// in column 9 and the position is 10. Near the right edge the row's end cuts the tab short: from
// column 80 it writes one blank and "Z" wraps. From column 81 the put-off line end comes first,
// and the tab then writes 8 blanks on row 2. At width 20 a tab from column 18 stops at column 20.
INSTANTIATE_TEST_SUITE_P(
    Console, Tabs,
    testing::Values(TabCase{80, 5, {"....    Z" + std::string(71, '#')}, {1, 10}},
                    TabCase{80, 9, {"........        Z" + std::string(63, '#')}, {1, 18}},
                    TabCase{80, 1, {"        Z" + std::string(71, '#')}, {1, 10}},
                    TabCase{80, 80, {std::string(79, '.'), "Z" + std::string(79, '#')}, {2, 2}},
                    TabCase{80, 81, {std::string(80, '.'), "        Z" + std::string(71, '#')}, {2, 10}},
                    TabCase{20, 18, {std::string(17, '.'), "Z" + std::string(19, '#')}, {2, 2}}));

// One control code with the position before and after it, counted from 1.
struct ControlCase {
  std::uint8_t code;
  ScreenPosition before;
  ScreenPosition after;
};

class ControlMoves : public testing::TestWithParam<ControlCase> {};

// A one-byte item on a full row would get a line end from the fit rule
// first; FullRowControls reach column W + 1 inside the item instead.

TEST_P(ControlMoves, MoveTheOutputPositionAndWriteNoCell) {
  SimulatedPc pc;
  pc.label_rows();
  pc.start_at(GetParam().before.row, GetParam().before.column);
  pc.console.print_text(test_text(std::string(1, static_cast<char>(GetParam().code))));
  EXPECT_EQ(pc.position(), GetParam().after);
  // Moving must not be done by writing blanks or by scrolling; the label on row 5 must survive as
  // well.
  EXPECT_EQ(pc.calls_starting("store_cells"), 0);
  EXPECT_EQ(pc.calls_starting("scroll_up"), 0);
  EXPECT_EQ(pc.row(5), "row 5");
}

// 1C and 1D step right and left and cross row ends, so 1C from {5,80} gives {6,1} and 1D from
// {5,1} gives {4,80}. 1E and 1F go up and down in the same column. At the corners and edges of the
// window they stay where they are: 1C at {24,80}, 1D at {1,1}, 1E on row 1 and 1F on row 24 do
// nothing.
INSTANTIATE_TEST_SUITE_P(Console, ControlMoves,
                         testing::Values(ControlCase{0x0B, {5, 10}, {1, 1}},
                                         ControlCase{0x0A, {5, 10}, {6, 1}},
                                         ControlCase{0x1C, {5, 10}, {5, 11}},
                                         ControlCase{0x1C, {5, 80}, {6, 1}},
                                         ControlCase{0x1C, {23, 80}, {24, 1}},
                                         ControlCase{0x1C, {24, 10}, {24, 11}},
                                         ControlCase{0x1C, {24, 80}, {24, 80}},
                                         ControlCase{0x1D, {5, 10}, {5, 9}},
                                         ControlCase{0x1D, {5, 1}, {4, 80}},
                                         ControlCase{0x1D, {24, 1}, {23, 80}},
                                         ControlCase{0x1D, {1, 1}, {1, 1}},
                                         ControlCase{0x1D, {1, 7}, {1, 6}},
                                         ControlCase{0x1E, {5, 10}, {4, 10}},
                                         ControlCase{0x1E, {24, 3}, {23, 3}},
                                         ControlCase{0x1E, {1, 10}, {1, 10}},
                                         ControlCase{0x1F, {5, 10}, {6, 10}},
                                         ControlCase{0x1F, {23, 10}, {24, 10}},
                                         ControlCase{0x1F, {24, 10}, {24, 10}}));

class FullRowControls : public testing::TestWithParam<ControlCase> {};

TEST_P(FullRowControls, ActFromColumnWPlusOne) {
  SimulatedPc pc;
  pc.start_at(GetParam().before.row, 1);
  // The 80 bytes and the code are one item of 81 bytes. It starts at column 1, so no line end
  // comes before it, and the code is met with the row full.
  pc.console.print_text(test_text(std::string(80, 'p') + static_cast<char>(GetParam().code)));
  EXPECT_EQ(pc.position(), GetParam().after);
}

// Carriage return and line feed make one line end here, not a second one on top of the one put
// off. 1E and 1F keep column 81, so the row they reach counts as full too. 1C on row 24 has
// nowhere to go and does not scroll.
INSTANTIATE_TEST_SUITE_P(Console, FullRowControls,
                         testing::Values(ControlCase{0x0D, {5, 81}, {6, 1}},
                                         ControlCase{0x0A, {5, 81}, {6, 1}},
                                         ControlCase{0x1C, {5, 81}, {6, 1}},
                                         ControlCase{0x1C, {24, 81}, {24, 81}},
                                         ControlCase{0x1D, {5, 81}, {5, 80}},
                                         ControlCase{0x1E, {5, 81}, {4, 81}},
                                         ControlCase{0x1F, {5, 81}, {6, 81}}));

TEST(ConsoleDisplay, BeepWritesNoCellAndKeepsThePosition) {
  SimulatedPc pc;
  pc.start_at(5, 10);
  pc.console.print_text(test_text("\a"));
  EXPECT_EQ(pc.display.beeps, 1);
  EXPECT_EQ(pc.calls_starting("store_cells"), 0);
  EXPECT_EQ(pc.position(), (ScreenPosition{5, 10}));
}

TEST(ConsoleDisplay, FormFeedClearsTheScreen) {
  SimulatedPc pc;
  pc.label_rows();
  pc.start_at(5, 10);
  // The "x" is wiped with the rest, and what follows the form feed in the same item goes on from
  // row 1, column 1.
  pc.console.print_text(test_text("x\fy"));
  EXPECT_EQ(pc.row(1), "y");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(pc.row(row), "") << "row " << row;
  EXPECT_EQ(pc.position(), (ScreenPosition{1, 2}));
}

TEST(ConsoleDisplay, LineFeedOnTheBottomWindowRowScrolls) {
  SimulatedPc pc;
  pc.label_rows();
  pc.start_at(24, 3);
  pc.console.print_text(test_text("\n"));
  // A line feed also returns to column 1, here from column 3.
  EXPECT_EQ(pc.position(), (ScreenPosition{24, 1}));
  EXPECT_EQ(pc.row(23), "row 24");
  EXPECT_EQ(pc.row(25), "row 25");
}

TEST(ConsoleDisplay, GlyphCodesAreStoredAsCharacters) {
  std::string glyphs;
  // 07 and 09 to 0D act instead of printing, and the loop stops short of the cursor moves 1C to
  // 1F. Code 00 comes first, so the item's length must not depend on a terminating zero.
  for (int code = 0x00; code <= 0x1B; ++code) {
    if (code == 0x07 || (code >= 0x09 && code <= 0x0D)) continue;
    glyphs.push_back(static_cast<char>(code));
  }
  glyphs += "\x7F\x80\xFF";
  SimulatedPc pc;
  pc.start_cleared();
  pc.console.print_text(test_text(glyphs));
  EXPECT_EQ(pc.display.row_text(0).substr(0, glyphs.size()), glyphs);
  // 22 codes from the loop and 3 more make 25 characters, so the position is column 26.
  EXPECT_EQ(pc.position(), (ScreenPosition{1, static_cast<int>(glyphs.size()) + 1}));
  EXPECT_EQ(pc.display.cell(0, 0, 0).attribute, 0x07);
  EXPECT_EQ(pc.display.beeps, 0);
}

// Renders the same bytes as one item and as pieces that are stored the
// other way; both screens, positions and BIOS cursor words must agree.
struct StoreWaysCase {
  const char* name;
  std::vector<std::string> one_way;
  std::vector<std::string> other_way;
};

class StoreWays : public testing::TestWithParam<StoreWaysCase> {};

TEST_P(StoreWays, GiveTheSameScreen) {
  const auto render = [](const std::vector<std::string>& items) {
    auto pc = std::make_unique<SimulatedPc>();
    pc->label_rows();
    // Both start in the same place, away from column 1 and from the window's edges, so there is
    // room for 1E to go up a row and 1F to come back.
    pc->start_at(5, 3);
    for (const std::string& item : items) pc->console.print_text(test_text(item));
    return pc;
  };
  const auto one = render(GetParam().one_way);
  const auto other = render(GetParam().other_way);
  EXPECT_EQ(one->display.page_cells(0), other->display.page_cells(0));
  EXPECT_EQ(one->position(), other->position());
  // Checked as well as the position, because the word in BIOS memory is updated separately from
  // the cells.
  EXPECT_EQ(one->display.cursor_words[0], other->display.cursor_words[0]);
  // Guards the test itself: with equal counts of store calls the two renderings would have gone
  // the same way and their agreement would show nothing.
  EXPECT_NE(one->calls_starting("store_cells"), other->calls_starting("store_cells"));
}

// 1E and 1F together move up and back down, so they add bytes to an item without changing the
// screen. In the second case 90 bytes are printed once as rows of 80 and 10 and once as a single
// item that must wrap. In the third, 76 + 2 = 78 bytes still fit from column 3, and "ee" then
// fills columns 79 and 80.
INSTANTIATE_TEST_SUITE_P(
    Console, StoreWays,
    testing::Values(StoreWaysCase{"RunAgainstCharacterByCharacter", {"Hello, world"}, {"Hello, world\x1E\x1F"}},
                    StoreWaysCase{"RunsAgainstAWrappingItem",
                                  {"\r", std::string(78, 'w') + "vv", std::string(10, 'v')},
                                  {std::string(78, 'w') + std::string(12, 'v')}},
                    StoreWaysCase{"RunToTheLastColumn", {std::string(78, 'e')}, {std::string(76, 'e') + "\x1E\x1F", "ee"}}),
    [](const testing::TestParamInfo<StoreWaysCase>& case_info) { return std::string(case_info.param.name); });

TEST(ConsoleDisplay, ItemThatFitsIsOneRunWithOneCursorWordUpdate) {
  SimulatedPc pc;
  pc.start_at(5, 3);
  pc.console.print_text(test_text("Hello"));
  // Display calls count from 0, so {5,3} is 4,2, and five characters later the word is 4,7. Only
  // the word is updated: the hidden cursor itself stays at 4,2.
  const std::vector<std::string> expected{"set_cursor_shape 2707", "store_cells 0 4,2 07 \"Hello\"",
                                          "set_cursor_word 0 4,7"};
  EXPECT_EQ(pc.display.calls, expected);
  EXPECT_EQ(pc.display.cursor_positions[0], (sim::SimCursor{4, 2})) << "the hidden cursor moved";
}

TEST(ConsoleDisplay, CursorWordFollowsARunThatEndsPastTheLastColumn) {
  SimulatedPc pc;
  pc.start_cleared();
  pc.console.print_text(test_text(std::string(80, 'f')));
  // Column 80 counted from 0 is one past the last, the same full-row state that the position shows
  // as column 81.
  EXPECT_EQ(pc.display.cursor_words[0], (sim::SimCursor{0, 80}));
}

TEST(ConsoleDisplay, CursorIsHiddenOnceAtTheFirstPrint) {
  SimulatedPc pc;
  pc.start_at(3, 1);
  pc.console.print_text(test_text("a"));
  pc.console.print_text_line(test_text("b"));
  pc.console.clear_screen();
  // Two prints and a clear all need the cursor hidden, but only the first of them sets the shape.
  EXPECT_EQ(pc.calls_starting("set_cursor_shape"), 1);
  EXPECT_EQ(pc.display.shape, platform::hidden_cursor_shape);
}

// A screen as it is and the number of rows the console must take it to have; the two differ when
// the display does not answer the rows query.
struct ScreenSizeCase {
  std::uint8_t columns;
  std::uint8_t rows;
  bool answers_rows_query;
  int console_rows;
};

class ScreenSizes : public testing::TestWithParam<ScreenSizeCase> {};

TEST_P(ScreenSizes, WrapScrollAndClearFollowTheMode) {
  const ScreenSizeCase& size = GetParam();
  SimulatedPc pc(size.columns, size.rows);
  // BIOS text modes: 1 has 40 columns and 3 has 80.
  pc.display.mode = size.columns == 40 ? 1 : 3;
  pc.display.answers_rows_query = size.answers_rows_query;
  pc.label_rows();
  // The lowest row of the text window, so the first wrap has to scroll.
  pc.start_at(size.console_rows - 1, 1);
  EXPECT_EQ(pc.console.state().screen_width, size.columns);
  EXPECT_EQ(pc.console.state().screen_rows, size.console_rows);

  const std::string full(size.columns, 'w');
  // One byte more than a row, starting at column 1: the full row is written, then the wrap scrolls
  // it up one row and "x" lands below it.
  pc.console.print_text(test_text(full + "x"));
  EXPECT_EQ(pc.row(size.console_rows - 2), full);
  EXPECT_EQ(pc.row(size.console_rows - 1), "x");
  EXPECT_EQ(pc.row(size.console_rows), "row " + std::to_string(size.console_rows));
  // The window's lower right corner counted from 0: with 43 rows and 80 columns it is 41,79.
  const std::string window = std::to_string(size.console_rows - 2) + "," + std::to_string(size.columns - 1);
  EXPECT_EQ(pc.calls_starting("scroll_up 1 0,0-" + window + " 07"), 1);

  pc.console.clear_screen();
  EXPECT_EQ(pc.calls_starting("scroll_up 0 0,0-" + window + " 07"), 1);
  EXPECT_EQ(pc.row(size.console_rows), "");
  // Rows the console does not know of must keep their labels through both the scroll and the
  // clear.
  if (size.rows > size.console_rows) {
    EXPECT_EQ(pc.row(size.rows), "row " + std::to_string(size.rows));
  }
}

// The last case has 43 rows but does not answer the query, so the console works with 25.
INSTANTIATE_TEST_SUITE_P(Console, ScreenSizes,
                         testing::Values(ScreenSizeCase{40, 25, true, 25}, ScreenSizeCase{80, 43, true, 43},
                                         ScreenSizeCase{80, 50, true, 50}, ScreenSizeCase{40, 50, true, 50},
                                         ScreenSizeCase{80, 43, false, 25}));

TEST(ConsoleDisplay, WritesToThePageActiveAtStart) {
  SimulatedPc pc;
  // Set before console_start, which is where the console learns the page.
  pc.display.active_page = 2;
  pc.display.place_cursor(2, 6, 0);
  pc.console.console_start();
  pc.console.print_text(test_text("paged"));
  EXPECT_EQ(pc.display.row_text(6).substr(0, 5), "paged");
  // Compared with a fresh display, so a single stray cell on page 0 would show.
  EXPECT_EQ(pc.display.page_cells(0), sim::SimDisplay().page_cells(0)) << "page 0 was written";
  EXPECT_EQ(pc.display.cursor_words[2], (sim::SimCursor{6, 5}));
}

}  // namespace
}  // namespace trund
