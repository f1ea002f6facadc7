/*
 * Drives HostDisplay, which offers BIOS-like text screen calls, against a model of a terminal
 * instead of a real one. The display writes escape sequences to a ScreenOutput; FakeScreen passes
 * them to a VtScreen, and the tests then look at the model's cells, cursor, scrolling region and
 * renditions. Cursor reports go the other way: a test sets a reading and the display takes it, at
 * its start or at a later cursor call. Many tests end by checking that the model recorded no
 * faults in what it was fed.
 */
#include "services/platform/host/host_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/platform/host/cp437.h"
#include "services/platform/host/display_sequences.h"
#include "unit/vt_screen.h"

namespace trund::host {
namespace {

using testing::VtScreen;

// The terminal as the display sees it, drawn into a model of a terminal.
class FakeScreen final : public ScreenOutput {
 public:
  // size starts equal to the model's but is kept apart, so a test can report another terminal size
  // later while the model stays as large as it was.
  FakeScreen(int columns, int rows, bool shows_utf8 = true)
      : vt(columns, rows), size{columns, rows}, shows_utf8_(shows_utf8) {}

  bool utf8() override { return shows_utf8_; }
  ScreenSize visible_size() override { return size; }
  // Keeps the raw bytes as well, for the test that looks at the encoding and not at the resulting
  // screen.
  void write(std::string_view bytes) override {
    written += bytes;
    vt.feed(bytes);
  }
  // Records the call and also feeds the matching sequence to the model, so that tests can check
  // both the request and the region it leads to.
  void keep_scrolling_region(int top, int bottom) override {
    kept_regions.emplace_back(top, bottom);
    std::string out;
    append_region_change(out, top, bottom);
    vt.feed(out);
  }
  // Hands a reading over once; after that there is none until a test sets another. No reading at
  // all differs from a reading without a position, which stands for a terminal that did not
  // answer.
  std::optional<CursorReading> take_cursor_reading() override {
    std::optional<CursorReading> taken = reading;
    reading.reset();
    return taken;
  }

  VtScreen vt;
  ScreenSize size;
  std::string written;
  std::vector<std::pair<int, int>> kept_regions;
  // By default the terminal reports the top left corner.
  std::optional<CursorReading> reading = CursorReading{ScreenPosition{0, 0}};

 private:
  bool shows_utf8_;
};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Row r of the screen holds letter 'A' + r in every column.
void fill_rows(HostDisplay& display, int columns, int rows) {
  for (int row = 0; row < rows; ++row) {
    const std::vector<std::uint8_t> line(static_cast<std::size_t>(columns), static_cast<std::uint8_t>('A' + row));
    display.store_cells(0, static_cast<std::uint8_t>(row), 0, line, 0x07);
  }
}

TEST(HostDisplayGrid, TakesTheTerminalSizeWithinWhatTheBiosCounts) {
  struct Case {
    std::optional<ScreenSize> terminal;
    int columns;
    int rows;
  };
  // An unknown or zero size falls back to 80 by 25. Larger sizes are cut to 255, so 300 by 400
  // becomes 255 by 255, and there are at least two rows even when the terminal has one.
  const std::vector<Case> cases = {
      {std::nullopt, 80, 25},        {ScreenSize{0, 0}, 80, 25},    {ScreenSize{80, 25}, 80, 25},
      {ScreenSize{40, 25}, 40, 25},  {ScreenSize{132, 50}, 132, 50}, {ScreenSize{300, 400}, 255, 255},
      {ScreenSize{1, 1}, 1, 2},      {ScreenSize{1, 2}, 1, 2},
  };
  for (const Case& c : cases) {
    const GridSize size = grid_size_for(c.terminal);
    EXPECT_EQ(size.columns, c.columns);
    EXPECT_EQ(size.rows, c.rows);
  }
}

TEST(HostDisplayGrid, ReportsAColourTextModeOfItsSize) {
  for (const auto& [columns, mode] : {std::pair{80, 3}, std::pair{40, 1}, std::pair{132, 3}}) {
    HostDisplay display(nullptr, {static_cast<std::uint8_t>(columns), 43});
    const platform::VideoMode video = display.video_mode();
    EXPECT_EQ(video.mode, mode);
    EXPECT_EQ(video.columns, columns);
    EXPECT_EQ(video.active_page, 0);
    // Rows count from 0, so 43 rows end at 42.
    EXPECT_EQ(display.last_row_index(), 42);
  }
}

TEST(HostDisplayCursor, StartsWhereTheTerminalReportedIt) {
  struct Case {
    std::optional<CursorReading> reading;
    int row;
    int column;
  };
  const std::vector<Case> cases = {
      {CursorReading{ScreenPosition{5, 7}}, 5, 7},
      {CursorReading{ScreenPosition{30, 100}}, 24, 79},  // kept inside the grid
      {CursorReading{std::nullopt}, 24, 0},               // no answer: start of the last row
  };
  // The reading must be set before the display is built, since these cases test where the cursor
  // starts.
  for (const Case& c : cases) {
    FakeScreen screen(80, 25);
    screen.reading = c.reading;
    HostDisplay display(&screen, {80, 25});
    const platform::CursorState cursor = display.cursor(0);
    EXPECT_EQ(cursor.row, c.row);
    EXPECT_EQ(cursor.column, c.column);
    EXPECT_NE(cursor.shape, platform::hidden_cursor_shape);
  }
  // Without a screen there is nobody to ask, and the cursor starts as it does when no answer
  // comes.
  HostDisplay unseen(nullptr, {80, 25});
  EXPECT_EQ(unseen.cursor(0).row, 24);
  EXPECT_EQ(unseen.cursor(0).column, 0);
}

TEST(HostDisplayCursor, TakesWhereAChildLeftIt) {
  FakeScreen screen(80, 25);
  HostDisplay display(&screen, {80, 25});
  display.set_cursor_position(0, 3, 4);
  // A new reading replaces the position set just before: the next cursor call gives 17, 2 and not
  // 3, 4.
  screen.reading = CursorReading{ScreenPosition{17, 2}};
  EXPECT_EQ(display.cursor(0).row, 17);
  EXPECT_EQ(display.cursor(0).column, 2);
  display.set_cursor_word(0, 9, 80);  // just past the last column, as after a full row
  EXPECT_EQ(display.cursor(0).row, 9);
  EXPECT_EQ(display.cursor(0).column, 80);
  EXPECT_EQ(screen.vt.cursor_row(), 9);
  // The cursor word keeps column 80, but the terminal has columns 0 to 79 only, so its own cursor
  // stands on the last one.
  EXPECT_EQ(screen.vt.cursor_column(), 79);
}

TEST(HostDisplayCells, ShowEveryByteAsItsGlyphAndNeverAsAControl) {
  std::vector<std::uint8_t> all(256);
  for (int byte = 0; byte < 256; ++byte) all[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(byte);
  for (const bool utf8 : {true, false}) {
    FakeScreen screen(80, 25, utf8);
    HostDisplay display(&screen, {80, 25});
    display.store_cells(0, 0, 0, all, 0x07);  // runs on over four rows
    for (int byte = 0; byte < 256; ++byte) {
      const char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
      // Without UTF-8, a glyph outside ASCII shows as '?': byte 01h does, while 41h is still 'A'.
      // The cell of a byte follows from 80 columns a row, so byte 255 is at row 3, column 15.
      const char32_t shown = utf8 || glyph < 0x80 ? glyph : U'?';
      EXPECT_EQ(screen.vt.at(byte / 80, byte % 80), shown) << "byte " << byte << " utf8 " << utf8;
    }
    EXPECT_EQ(screen.vt.faults(), std::vector<std::string>{});
    if (!utf8) {
      // The cast matters where char is signed: bytes from 80h on would be negative there and pass
      // the comparison.
      for (const char c : screen.written) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
  }
}

TEST(HostDisplayCells, RunOnIntoTheNextRowAndStopAtTheEndOfThePage) {
  FakeScreen screen(80, 25);
  HostDisplay display(&screen, {80, 25});
  // Columns 78 and 79 take "ab" and the rest goes on at column 0 of row 1.
  display.store_cells(0, 0, 78, bytes_of("abcde"), 0x07);
  EXPECT_EQ(screen.vt.row_text(0).substr(78), U"ab");
  EXPECT_EQ(screen.vt.row_text(1).substr(0, 4), U"cde ");
  // Only columns 75 to 79 are left on the last row, so five of the ten characters show and the
  // others are dropped.
  display.store_cells(0, 24, 75, bytes_of("0123456789"), 0x07);
  EXPECT_EQ(screen.vt.row_text(24).substr(75), U"01234");
  // Row 25 is past the grid's last row, 24, and page 1 is not the shown page, so neither call may
  // change row 0.
  display.store_cells(0, 25, 0, bytes_of("beyond"), 0x07);
  display.store_cells(1, 0, 0, bytes_of("other page"), 0x07);
  EXPECT_EQ(screen.vt.row_text(0).substr(0, 2), U"  ");
  EXPECT_EQ(screen.vt.faults(), std::vector<std::string>{});
}

TEST(HostDisplayCells, LeaveTheTerminalCursorAtTheCursorWord) {
  FakeScreen screen(80, 25);
  HostDisplay display(&screen, {80, 25});
  display.set_cursor_word(0, 6, 11);
  // Drawing moves the terminal's cursor to row 2, so the display has to bring it back to the
  // cursor word afterwards.
  display.store_cells(0, 2, 0, bytes_of("elsewhere"), 0x07);
  EXPECT_EQ(screen.vt.cursor_row(), 6);
  EXPECT_EQ(screen.vt.cursor_column(), 11);
  display.write_repeated(0, 'x', 0x07, 3);
  EXPECT_EQ(screen.vt.row_text(6).substr(11, 4), U"xxx ");
  EXPECT_EQ(display.cursor(0).column, 11) << "writing repeated characters does not move the cursor";
  EXPECT_EQ(screen.vt.cursor_column(), 11);
}

TEST(HostDisplayCells, ShowTheAttributeAsRendition) {
  FakeScreen screen(80, 25);
  HostDisplay display(&screen, {80, 25});
  display.store_cells(0, 0, 0, bytes_of("n"), 0x07);
  display.store_cells(0, 0, 1, bytes_of("y"), 0x1E);
  EXPECT_EQ(screen.vt.rendition_at(0, 0), "0");
  EXPECT_EQ(screen.vt.rendition_at(0, 1), "0;93;44");
  // The low four bits give the foreground, the next three the background and the top bit blinking.
  // The BIOS and terminal colour orders differ: blue is 1 here but 34 there, red 4 but 31. 1Eh is
  // thus bright yellow, 93, on blue, 44; 8Ch is bright red, 91, with 5 for blinking. Grey on black
  // is the terminal's default and needs no code, so 17h gives only 44.
  const std::vector<std::pair<std::uint8_t, std::string>> renditions = {
      {0x07, "\x1b[0m"},       {0x0F, "\x1b[0;97m"},  {0x01, "\x1b[0;34m"},    {0x04, "\x1b[0;31m"},
      {0x70, "\x1b[0;30;47m"}, {0x08, "\x1b[0;90m"},  {0x8C, "\x1b[0;91;5m"}, {0x17, "\x1b[0;44m"},
  };
  for (const auto& [attribute, sequence] : renditions) {
    std::string out;
    append_rendition(out, attribute);
    EXPECT_EQ(out, sequence) << int{attribute};
  }
}

TEST(HostDisplayScrolling, MovesTheTextWindowAndNeverTheLastRow) {
  for (const std::uint8_t lines : {std::uint8_t{1}, std::uint8_t{3}}) {
    FakeScreen screen(80, 25);
    HostDisplay display(&screen, {80, 25});
    fill_rows(display, 80, 25);
    // The rectangle is top row, left column, bottom row, right column, all inclusive: rows 0 to
    // 23, without the last row of the grid.
    display.scroll_up(lines, {0, 0, 23, 79}, 0x07);
    for (int row = 0; row < 24; ++row) {
      // With three lines, row 20 takes the 'X' of row 23, and rows 21 to 23 turn blank.
      const char32_t expected = row + lines <= 23 ? U'A' + static_cast<char32_t>(row + lines) : U' ';
      EXPECT_EQ(screen.vt.row_text(row), std::u32string(80, expected)) << "row " << row;
    }
    EXPECT_EQ(screen.vt.row_text(24), std::u32string(80, U'Y'));
    // One entry only: the region is set up once, however many drawings there are.
    EXPECT_EQ(screen.kept_regions, (std::vector<std::pair<int, int>>{{0, 23}}));
    EXPECT_EQ(screen.vt.region_top(), 0) << "the text window stays the scrolling region";
    EXPECT_EQ(screen.vt.region_bottom(), 23);
    EXPECT_EQ(screen.vt.faults(), std::vector<std::string>{});
  }
}

// Without an answer to the cursor report the first drawing is the scroll
// that a start on the last row makes; the text window is the scrolling
// region from then on all the same.
TEST(HostDisplayScrolling, KeepsTheTextWindowAsTheRegionWhenTheFirstDrawingIsAScroll) {
  FakeScreen screen(80, 25);
  screen.reading = CursorReading{std::nullopt};
  HostDisplay display(&screen, {80, 25});
  display.scroll_up(1, {0, 0, 23, 79}, 0x07);
  EXPECT_EQ(screen.kept_regions, (std::vector<std::pair<int, int>>{{0, 23}}));
  EXPECT_EQ(screen.vt.region_top(), 0);
  EXPECT_EQ(screen.vt.region_bottom(), 23);
  EXPECT_EQ(screen.vt.faults(), std::vector<std::string>{});
}

TEST(HostDisplayScrolling, MovesOnlyTheRectangleGiven) {
  FakeScreen screen(80, 25);
  HostDisplay display(&screen, {80, 25});
  fill_rows(display, 80, 25);
  display.scroll_up(1, {2, 10, 5, 19}, 0x07);
  // The slice starts two columns left of the rectangle and ends two columns right of it, so it
  // shows both the moved cells and their untouched neighbours.
  EXPECT_EQ(screen.vt.row_text(2).substr(8, 14), U"CCDDDDDDDDDDCC");
  EXPECT_EQ(screen.vt.row_text(4).substr(8, 14), U"EEFFFFFFFFFFEE");
  EXPECT_EQ(screen.vt.row_text(5).substr(8, 14), U"FF          FF");
  EXPECT_EQ(screen.vt.row_text(6), std::u32string(80, U'G'));
  EXPECT_EQ(screen.vt.faults(), std::vector<std::string>{});
}

TEST(HostDisplayScrolling, BlanksTheWindowAndTheLastRowLikeClearingTheScreen) {
  FakeScreen screen(80, 25);
  HostDisplay display(&screen, {80, 25});
  fill_rows(display, 80, 25);
  // Zero lines means blanking the whole rectangle, not leaving it as it is.
  display.scroll_up(0, {0, 0, 23, 79}, 0x07);
  EXPECT_EQ(screen.vt.row_text(23), std::u32string(80, U' '));
  EXPECT_EQ(screen.vt.row_text(24), std::u32string(80, U'Y'));
  display.set_cursor_position(0, 24, 0);
  // 80 blanks from column 0 fill exactly the last row, which the scroll above leaves alone.
  display.write_repeated(0, ' ', 0x07, 80);
  display.scroll_up(30, {0, 0, 3, 79}, 0x07);  // more lines than rows: blank too
  for (int row = 0; row < 25; ++row) EXPECT_EQ(screen.vt.row_text(row), std::u32string(80, U' ')) << row;
  EXPECT_EQ(screen.vt.faults(), std::vector<std::string>{});
}

TEST(HostDisplayCursor, HiddenShapeHidesTheTerminalCursor) {
  FakeScreen screen(80, 25);
  HostDisplay display(&screen, {80, 25});
  display.set_cursor_shape(platform::hidden_cursor_shape);
  EXPECT_FALSE(screen.vt.cursor_visible());
  EXPECT_EQ(display.cursor(0).shape, platform::hidden_cursor_shape);
  // A shape other than the hidden one must bring the cursor back.
  display.set_cursor_shape(0x0007);
  EXPECT_TRUE(screen.vt.cursor_visible());
}

TEST(HostDisplayBeep, IsTheBell) {
  FakeScreen screen(80, 25);
  HostDisplay display(&screen, {80, 25});
  display.beep();
  EXPECT_EQ(screen.vt.bells(), 1);
  EXPECT_EQ(screen.vt.faults(), std::vector<std::string>{});
}

TEST(HostDisplaySmallTerminal, DrawsOnlyWhatTheTerminalShows) {
  FakeScreen tiny(1, 1);
  // The grid has two rows although the terminal has one, so row 1 can be stored but has no place
  // on the screen.
  HostDisplay display(&tiny, grid_size_for(ScreenSize{1, 1}));
  display.store_cells(0, 0, 0, bytes_of("A"), 0x07);
  display.store_cells(0, 1, 0, bytes_of("B"), 0x07);  // the row nobody sees
  EXPECT_EQ(tiny.vt.at(0, 0), U'A');
  display.scroll_up(1, {0, 0, 0, 0}, 0x07);
  EXPECT_EQ(tiny.vt.at(0, 0), U' ');
  EXPECT_TRUE(tiny.kept_regions.empty()) << "a window of one row cannot be a scrolling region";
  EXPECT_EQ(tiny.vt.faults(), std::vector<std::string>{});

  FakeScreen shrunk(80, 25);
  HostDisplay large(&shrunk, {80, 25});
  // Only the reported size shrinks. The model stays 80 by 25, so anything drawn outside 40 by 10
  // would still be seen in it.
  shrunk.size = {40, 10};  // resized after the start
  large.store_cells(0, 0, 0, std::vector<std::uint8_t>(80, 'x'), 0x07);
  large.store_cells(0, 20, 0, bytes_of("hidden"), 0x07);
  large.scroll_up(1, {0, 0, 23, 79}, 0x07);
  EXPECT_EQ(shrunk.vt.row_text(0), std::u32string(80, U' ')) << "row 0 scrolled away";
  // "hidden" was stored on row 20, so after scrolling by one line it would show up on row 19 if
  // the display drew that far.
  EXPECT_EQ(shrunk.vt.row_text(19).substr(0, 6), U"      ") << "nothing below the terminal's rows";
  EXPECT_TRUE(shrunk.kept_regions.empty()) << "a text window taller than the terminal";
  EXPECT_EQ(shrunk.vt.faults(), std::vector<std::string>{});
}

TEST(HostDisplayUnseen, KeepsItsStateWithoutATerminal) {
  // With a null screen these calls have nowhere to draw, yet must work, and the cursor's place and
  // shape have to come from the display's own state.
  HostDisplay display(nullptr, {80, 25});
  display.store_cells(0, 0, 0, bytes_of("text"), 0x07);
  display.scroll_up(1, {0, 0, 23, 79}, 0x07);
  display.write_repeated(0, ' ', 0x07, 80);
  display.set_cursor_shape(platform::hidden_cursor_shape);
  display.set_cursor_word(0, 4, 9);
  display.beep();
  const platform::CursorState cursor = display.cursor(0);
  EXPECT_EQ(cursor.row, 4);
  EXPECT_EQ(cursor.column, 9);
  EXPECT_EQ(cursor.shape, platform::hidden_cursor_shape);
}

}  // namespace
}  // namespace trund::host
