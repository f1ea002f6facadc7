#include "services/display_model.h"

#include <algorithm>
#include <span>

namespace trund {

namespace {

std::uint8_t bios_index(int one_based) { return static_cast<std::uint8_t>(one_based - 1); }

bool holds_control_code(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char byte) { return static_cast<std::uint8_t>(byte) < 0x20; });
}

}  // namespace

void DisplayModel::write_item(std::string_view bytes) {
  const auto room = static_cast<std::size_t>(full_column() - state_.output_position.column);
  if (!bytes.empty() && bytes.size() <= room && !holds_control_code(bytes)) {
    store_run(bytes);
    return;
  }
  for (const char byte : bytes) write_character(static_cast<std::uint8_t>(byte));
}

void DisplayModel::write_character(std::uint8_t code) {
  ScreenPosition& position = state_.output_position;
  switch (code) {
    case 0x07:
      display_.beep();
      break;
    case 0x09:
      tab();
      break;
    case 0x0A:
    case 0x0D:
      line_end();
      break;
    case 0x0B:
      position = ScreenPosition{};
      break;
    case 0x0C:
      clear();
      break;
    case 0x1C:
      move_right();
      break;
    case 0x1D:
      move_left();
      break;
    case 0x1E:
      if (position.row > 1 && position.row <= last_window_row()) --position.row;
      break;
    case 0x1F:
      if (position.row < last_window_row()) ++position.row;
      break;
    default:
      store_glyph(code);
      break;
  }
}

void DisplayModel::store_glyph(std::uint8_t code) {
  if (state_.output_position.column == full_column()) line_end();
  const char glyph = static_cast<char>(code);
  store_run(std::string_view(&glyph, 1));
}

void DisplayModel::store_run(std::string_view characters) {
  first_use();
  ScreenPosition& position = state_.output_position;
  const std::uint8_t row = bios_index(position.row);
  const std::uint8_t column = bios_index(position.column);
  display_.store_cells(state_.start_page, row, column,
                       std::span(reinterpret_cast<const std::uint8_t*>(characters.data()), characters.size()),
                       state_.text_attribute);
  position.column += static_cast<int>(characters.size());
  // MS-DOS output and child programs go on from the BIOS cursor word.
  display_.set_cursor_word(state_.start_page, row, bios_index(position.column));
}

// Blanks up to the next tab stop (9, 17, 25, ...) or the full row; at
// least one.
void DisplayModel::tab() {
  do {
    store_glyph(0x20);
  } while ((state_.output_position.column - 1) % 8 != 0 &&
           state_.output_position.column != full_column());
}

// Right, wrapping from the last column to the next row, but never out of
// the text window.
void DisplayModel::move_right() {
  ScreenPosition& position = state_.output_position;
  if (position.column < state_.screen_width) {
    ++position.column;
  } else if (position.row < last_window_row()) {
    position = ScreenPosition{position.row + 1, 1};
  }
}

// Left, wrapping from column 1 to the last column of the row above, but
// never from row 1 or from row R.
void DisplayModel::move_left() {
  ScreenPosition& position = state_.output_position;
  if (position.column > 1) {
    --position.column;
  } else if (position.row > 1 && position.row <= last_window_row()) {
    position = ScreenPosition{position.row - 1, state_.screen_width};
  }
}

// From a full row this advances one row only, so a text that exactly fills
// a row leaves no empty row behind it. Row R counts as the bottom row of
// the text window, which is never left.
void DisplayModel::line_end() {
  ScreenPosition& position = state_.output_position;
  position.column = 1;
  position.row = std::min(position.row, last_window_row());
  if (position.row == last_window_row()) {
    scroll_window();
  } else {
    ++position.row;
  }
}

void DisplayModel::clear() {
  hide_cursor();
  display_.scroll_up(0, window_area(), state_.blank_attribute);
  display_.set_cursor_position(state_.start_page, bios_index(state_.screen_rows), 0);
  display_.write_repeated(state_.start_page, 0x20, state_.blank_attribute, state_.screen_width);
  state_.output_position = ScreenPosition{};
}

void DisplayModel::hide_cursor() {
  first_use();
  if (state_.cursor_hidden) return;
  display_.set_cursor_shape(platform::hidden_cursor_shape);
  state_.cursor_hidden = true;
}

void DisplayModel::show_cursor(std::uint16_t shape) {
  first_use();
  display_.set_cursor_position(state_.start_page, bios_index(state_.output_position.row),
                               bios_index(state_.output_position.column));
  display_.set_cursor_shape(shape);
  state_.cursor_hidden = false;
}

void DisplayModel::scroll_window() {
  first_use();
  display_.scroll_up(1, window_area(), state_.blank_attribute);
}

platform::CellRect DisplayModel::window_area() const {
  const TextWindow& window = state_.text_window;
  return platform::CellRect{bios_index(window.top_row), bios_index(window.left_column),
                            bios_index(window.bottom_row), bios_index(window.right_column)};
}

// A program started with the cursor on row R shows its first output on
// row R - 1, with the text window moved up one row and row R kept.
void DisplayModel::first_use() {
  if (state_.display_used) return;
  state_.display_used = true;
  if (!state_.start_scroll_pending) return;
  state_.start_scroll_pending = false;
  scroll_window();
}

}  // namespace trund
