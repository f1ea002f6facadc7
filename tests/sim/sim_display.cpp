/*
 * Keeps each page as a flat row-by-row vector of cells and plays the BIOS calls on it. The
 * overridden calls that change something write their log entry first and check their arguments
 * afterwards, so a call that throws is still in the log. The set-up helpers show_text and
 * place_cursor change the same state without logging. Cursor reports come from the cursor words,
 * which can differ from the positions set by the BIOS call.
 */
#include "sim/sim_display.h"

#include <cstdio>
#include <stdexcept>

namespace trund::sim {

namespace {

// Pads with zeros to the given width, so 7 in two digits is "07". The buffer holds seven digits
// and the terminating zero.
std::string hex(unsigned value, int digits) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

std::string at(std::uint8_t row, std::uint8_t column) {
  return std::to_string(row) + "," + std::to_string(column);
}

}  // namespace

SimDisplay::SimDisplay(std::uint8_t columns, std::uint8_t rows) : columns_(columns), rows_(rows) {
  // All eight pages get the same size, 80 x 25 = 2000 cells by default.
  for (auto& page : pages_) page.assign(std::size_t{columns_} * rows_, SimCell{});
}

SimCell& SimDisplay::cell_at(std::uint8_t page, std::size_t offset) {
  std::vector<SimCell>& cells = pages_.at(page);
  // Checks against the page and not against a row, which lets write_repeated run on from one row
  // into the next.
  if (offset >= cells.size()) throw std::out_of_range("a cell past the end of the page");
  return cells[offset];
}

SimCell& SimDisplay::cell(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  // Both are checked apart because the linear offset would hide a bad column: on 80 columns, row 0
  // column 80 is offset 80, the start of row 1.
  if (row >= rows_ || column >= columns_) throw std::out_of_range("a cell outside the screen");
  return cell_at(page, std::size_t{row} * columns_ + column);
}

std::string SimDisplay::row_text(std::uint8_t row) const {
  if (row >= rows_) throw std::out_of_range("a row outside the screen");
  const std::vector<SimCell>& cells = pages_.at(active_page);
  std::string text;
  for (std::size_t column = 0; column < columns_; ++column) {
    text.push_back(static_cast<char>(cells[std::size_t{row} * columns_ + column].character));
  }
  return text;
}

// Text longer than the row throws at the first cell beyond it, after the cells before it have been
// changed.
void SimDisplay::show_text(std::uint8_t row, const std::string& text, std::uint8_t attribute) {
  for (std::size_t index = 0; index < text.size(); ++index) {
    cell(active_page, row, static_cast<std::uint8_t>(index)) =
        SimCell{static_cast<std::uint8_t>(text[index]), attribute};
  }
}

void SimDisplay::place_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  // Both records have to move together here; set_cursor_word changes the second one alone.
  cursor_positions.at(page) = SimCursor{row, column};
  cursor_words.at(page) = SimCursor{row, column};
}

platform::VideoMode SimDisplay::video_mode() { return platform::VideoMode{mode, columns_, active_page}; }

std::optional<std::uint8_t> SimDisplay::last_row_index() {
  if (!answers_rows_query) return std::nullopt;
  return static_cast<std::uint8_t>(rows_ - 1);
}

platform::CursorState SimDisplay::cursor(std::uint8_t page) {
  // Reads the word and not the position, so a direct store shows up here just as a BIOS call does.
  const SimCursor& word = cursor_words.at(page);
  return platform::CursorState{word.row, word.column, shape};
}

void SimDisplay::set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  log("set_cursor_position " + std::to_string(page) + " " + at(row, column));
  place_cursor(page, row, column);
}

void SimDisplay::set_cursor_shape(std::uint16_t new_shape) {
  log("set_cursor_shape " + hex(new_shape, 4));
  shape = new_shape;
}

void SimDisplay::set_active_page(std::uint8_t page) {
  log("set_active_page " + std::to_string(page));
  if (page >= page_count) throw std::out_of_range("no such display page");
  active_page = page;
}

// A run that crosses the end of its row would wrap in video memory; the
// console never stores one, so here it is a fault.
void SimDisplay::store_cells(std::uint8_t page, std::uint8_t row, std::uint8_t column,
                             std::span<const std::uint8_t> characters, std::uint8_t attribute) {
  log("store_cells " + std::to_string(page) + " " + at(row, column) + " " + hex(attribute, 2) + " \"" +
      std::string(characters.begin(), characters.end()) + "\"");
  // Tested before the first store, so a refused run leaves the page untouched. On 80 columns, two
  // characters from column 78 fit; three would reach 81 and throw.
  if (column + characters.size() > columns_) throw std::out_of_range("a run past the end of its row");
  for (std::size_t index = 0; index < characters.size(); ++index) {
    cell(page, row, static_cast<std::uint8_t>(column + index)) = SimCell{characters[index], attribute};
  }
}

void SimDisplay::set_cursor_word(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  log("set_cursor_word " + std::to_string(page) + " " + at(row, column));
  cursor_words.at(page) = SimCursor{row, column};
}

void SimDisplay::scroll_up(std::uint8_t lines, platform::CellRect area, std::uint8_t attribute) {
  log("scroll_up " + std::to_string(lines) + " " + at(area.top, area.left) + "-" +
      at(area.bottom, area.right) + " " + hex(attribute, 2));
  if (area.bottom >= rows_ || area.right >= columns_ || area.top > area.bottom || area.left > area.right) {
    throw std::out_of_range("a scroll area outside the screen");
  }
  const int height = area.bottom - area.top + 1;
  // A count of 0, or one as large as the area, blanks the whole area, as the BIOS does.
  const int shift = (lines == 0 || lines >= height) ? height : lines;
  // Going from the top down reads each source row before it is overwritten. For rows 5 to 9 and 2
  // lines, row 5 takes row 7, row 7 takes row 9, and rows 8 and 9 become blanks in the given
  // attribute.
  for (int row = area.top; row <= area.bottom; ++row) {
    const int source = row + shift;
    for (int column = area.left; column <= area.right; ++column) {
      SimCell& target = cell(active_page, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
      target = source <= area.bottom
                   ? cell(active_page, static_cast<std::uint8_t>(source), static_cast<std::uint8_t>(column))
                   : SimCell{0x20, attribute};
    }
  }
}

// Function 09h writes linearly from the cursor, past the end of the row
// into the next one; the cursor does not move.
void SimDisplay::write_repeated(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                                std::uint16_t count) {
  log("write_repeated " + std::to_string(page) + " " + hex(character, 2) + " " + hex(attribute, 2) + " " +
      std::to_string(count));
  const SimCursor& word = cursor_words.at(page);
  // On 80 columns, row 1 column 78 is offset 158; a count of 4 fills 158 to 161, the last two in
  // row 2. Running past the page throws after the cells before its end are written.
  const std::size_t start = std::size_t{word.row} * columns_ + word.column;
  for (std::size_t index = 0; index < count; ++index) cell_at(page, start + index) = SimCell{character, attribute};
}

void SimDisplay::beep() {
  log("beep");
  ++beeps;
}

}  // namespace trund::sim
