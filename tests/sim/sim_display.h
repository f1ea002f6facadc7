// The simulated PC's text display: a cell grid per page of any size, the
// cursor and the BIOS cursor word per page, the cursor shape, the active
// page and video mode, whether function 1130h answers, and a log of every
// call that changes the screen, the cursor or the BIOS data. Rows and
// columns are the BIOS's, counted from 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "services/platform/platform.h"

namespace trund::sim {

struct SimCell {
  std::uint8_t character = 0x20;
  std::uint8_t attribute = 0x07;
  friend bool operator==(const SimCell&, const SimCell&) = default;
};

struct SimCursor {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  friend bool operator==(const SimCursor&, const SimCursor&) = default;
};

class SimDisplay final : public platform::Display {
 public:
  static constexpr std::size_t page_count = 8;

  // A text mode of the given size (40 or 80 columns by 25, 43 or 50 rows
  // on a PC; any size here). Every cell starts as a blank with 07h.
  explicit SimDisplay(std::uint8_t columns = 80, std::uint8_t rows = 25);

  std::uint8_t mode = 3;  // 80-column colour text; 1 for 40 columns, 7 monochrome
  std::uint8_t active_page = 0;
  bool answers_rows_query = true;  // function 1130h; without it the console takes 25 rows
  std::uint16_t shape = 0x0607;
  // Where function 02h last put the cursor of each page.
  std::array<SimCursor, page_count> cursor_positions{};
  // The BIOS data area's cursor word of each page (0040:0050h + 2 x page):
  // set by function 02h and by direct stores, read by function 03h.
  std::array<SimCursor, page_count> cursor_words{};
  int beeps = 0;
  std::vector<std::string> calls;

  std::uint8_t columns() const { return columns_; }
  std::uint8_t rows() const { return rows_; }
  SimCell& cell(std::uint8_t page, std::uint8_t row, std::uint8_t column);
  const std::vector<SimCell>& page_cells(std::uint8_t page) const { return pages_.at(page); }
  // The characters of a row of the active page, trailing blanks included.
  std::string row_text(std::uint8_t row) const;
  // Puts text into a row of the active page from column 0, as a program
  // before this one left it.
  void show_text(std::uint8_t row, const std::string& text, std::uint8_t attribute = 0x07);
  // Cursor word and cursor position of a page together, as function 02h.
  void place_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column);

  platform::VideoMode video_mode() override;
  std::optional<std::uint8_t> last_row_index() override;
  platform::CursorState cursor(std::uint8_t page) override;
  void set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) override;
  void set_cursor_shape(std::uint16_t new_shape) override;
  void set_active_page(std::uint8_t page) override;
  void store_cells(std::uint8_t page, std::uint8_t row, std::uint8_t column,
                   std::span<const std::uint8_t> characters, std::uint8_t attribute) override;
  void set_cursor_word(std::uint8_t page, std::uint8_t row, std::uint8_t column) override;
  void scroll_up(std::uint8_t lines, platform::CellRect area, std::uint8_t attribute) override;
  void write_repeated(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                      std::uint16_t count) override;
  void beep() override;

 private:
  // The cell at a linear offset of a page; out of the page is a fault of
  // the caller and throws std::out_of_range.
  SimCell& cell_at(std::uint8_t page, std::size_t offset);
  void log(std::string entry) { calls.push_back(std::move(entry)); }

  std::uint8_t columns_;
  std::uint8_t rows_;
  std::array<std::vector<SimCell>, page_count> pages_;
};

}  // namespace trund::sim
