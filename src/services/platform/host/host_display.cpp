#include "services/platform/host/host_display.h"

#include <algorithm>

#include "services/platform/host/display_sequences.h"
#include "services/platform/host/terminal.h"

namespace trund::host {

namespace {

constexpr int largest_bios_count = 255;
constexpr std::uint16_t normal_colour_shape = 0x0607;  // lines 6 to 7 of a colour text mode

}  // namespace

GridSize grid_size_for(std::optional<ScreenSize> terminal_size) {
  if (!terminal_size || terminal_size->columns <= 0 || terminal_size->rows <= 0) return {80, 25};
  return {static_cast<std::uint8_t>(std::min(terminal_size->columns, largest_bios_count)),
          static_cast<std::uint8_t>(std::clamp(terminal_size->rows, 2, largest_bios_count))};
}

HostDisplay::HostDisplay(Terminal& terminal)
    : HostDisplay(terminal.present() ? &terminal : nullptr, grid_size_for(terminal.size_at_start())) {}

HostDisplay::HostDisplay(ScreenOutput* output, GridSize size)
    : output_(output),
      columns_(size.columns),
      rows_(size.rows),
      // Unseen cells are never drawn and never read back: an unseen grid
      // keeps none, and its stores and scrolls do nothing.
      cells_(output == nullptr ? 0 : static_cast<std::size_t>(columns_ * rows_)),
      cursor_row_(rows_ - 1),
      cursor_shape_(normal_colour_shape) {
  take_cursor_reading();
}

// A position the terminal reported, kept inside the grid; when it did not
// answer, the start of the last row, so that nothing above is overwritten.
void HostDisplay::take_cursor_reading() {
  if (output_ == nullptr) return;
  const std::optional<CursorReading> reading = output_->take_cursor_reading();
  if (!reading) return;
  const ScreenPosition fallback{rows_ - 1, 0};
  const ScreenPosition position = reading->position.value_or(fallback);
  cursor_row_ = std::clamp(position.row, 0, rows_ - 1);
  cursor_column_ = std::clamp(position.column, 0, columns_ - 1);
}

platform::VideoMode HostDisplay::video_mode() {
  const std::uint8_t mode = columns_ == 40 ? 1 : 3;
  return {mode, static_cast<std::uint8_t>(columns_), 0};
}

std::optional<std::uint8_t> HostDisplay::last_row_index() { return static_cast<std::uint8_t>(rows_ - 1); }

platform::CursorState HostDisplay::cursor(std::uint8_t page) {
  if (page != 0) return {0, 0, cursor_shape_};
  take_cursor_reading();
  return {static_cast<std::uint8_t>(cursor_row_), static_cast<std::uint8_t>(cursor_column_), cursor_shape_};
}

void HostDisplay::set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  set_cursor_word(page, row, column);
}

void HostDisplay::set_cursor_shape(std::uint16_t shape) {
  cursor_shape_ = shape;
  std::string out;
  append_cursor_visibility(out, shape != platform::hidden_cursor_shape);
  send(std::move(out));
}

void HostDisplay::set_active_page(std::uint8_t) {}

std::size_t HostDisplay::cell_index(int row, int column) const {
  return static_cast<std::size_t>(row * columns_ + column);
}

void HostDisplay::store_cells(std::uint8_t page, std::uint8_t row, std::uint8_t column,
                              std::span<const std::uint8_t> characters, std::uint8_t attribute) {
  const std::size_t first = cell_index(row, column);
  if (output_ == nullptr || page != 0 || first >= cells_.size()) return;
  // Video memory runs on from the end of a row into the next one.
  const std::size_t count = std::min(characters.size(), cells_.size() - first);
  for (std::size_t i = 0; i < count; ++i) cells_[first + i] = {characters[i], attribute};
  std::string out;
  draw_cells(out, first, count, visible_part());
  send(std::move(out));
}

void HostDisplay::set_cursor_word(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  if (page != 0) return;
  cursor_row_ = row;
  cursor_column_ = column;
  send({});
}

void HostDisplay::write_repeated(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                                 std::uint16_t count) {
  if (output_ == nullptr || page != 0 || cursor_row_ >= rows_ || cursor_column_ >= columns_) return;
  const std::size_t first = cell_index(cursor_row_, cursor_column_);
  const std::size_t stored = std::min<std::size_t>(count, cells_.size() - first);
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(first), stored, Cell{character, attribute});
  std::string out;
  draw_cells(out, first, stored, visible_part());
  send(std::move(out));
}

void HostDisplay::scroll_up(std::uint8_t lines, platform::CellRect area, std::uint8_t attribute) {
  if (output_ == nullptr) return;
  // The region to return to after the scroll is the one of a terminal
  // already taken, also when this scroll is the first drawing.
  take_terminal();
  const int top = area.top;
  const int left = area.left;
  const int bottom = std::min<int>(area.bottom, rows_ - 1);
  const int right = std::min<int>(area.right, columns_ - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int moved = lines == 0 || lines >= height ? 0 : height - lines;
  const auto width = static_cast<std::size_t>(right - left + 1);
  for (int row = top; row <= bottom; ++row) {
    const auto target = cells_.begin() + static_cast<std::ptrdiff_t>(cell_index(row, left));
    if (row - top < moved) {
      std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(cell_index(row + lines, left)), width, target);
    } else {
      std::fill_n(target, width, Cell{0x20, attribute});
    }
  }
  const ScreenSize visible = visible_part();
  std::string out;
  if (moved > 0 && left == 0 && right == columns_ - 1 && bottom < visible.rows) {
    // The terminal's own scrolling, within a region of exactly these rows;
    // the new rows take the attribute's background.
    append_rendition(out, attribute);
    append_scrolling_region(out, top, bottom);
    append_cursor_to(out, bottom, 0);
    out.append(lines, '\n');
    if (!text_window_region_) {
      append_full_scrolling_region(out, rows_);
    } else if (top != 0 || bottom != rows_ - 2) {
      append_scrolling_region(out, 0, rows_ - 2);
    }
  } else {
    for (int row = top; row <= bottom; ++row) {
      draw_cells(out, cell_index(row, left), static_cast<std::size_t>(right - left + 1), visible);
    }
  }
  send(std::move(out));
}

void HostDisplay::beep() { send(std::string(bell)); }

ScreenSize HostDisplay::visible_part() {
  if (output_ == nullptr) return {0, 0};
  const ScreenSize terminal = output_->visible_size();
  return {std::min(terminal.columns, columns_), std::min(terminal.rows, rows_)};
}

void HostDisplay::draw_cells(std::string& out, std::size_t first, std::size_t count, ScreenSize visible) const {
  if (output_ == nullptr) return;
  const bool utf8 = output_->utf8();
  int rendition = -1;
  const std::size_t width = static_cast<std::size_t>(columns_);
  for (std::size_t index = first; index < first + count;) {
    const int row = static_cast<int>(index / width);
    const std::size_t row_start = index / width * width;
    const std::size_t row_end = std::min(first + count, row_start + width);
    const std::size_t shown_end = std::min(row_end, row_start + static_cast<std::size_t>(visible.columns));
    if (row < visible.rows && index < shown_end) {
      append_cursor_to(out, row, static_cast<int>(index - row_start));
      for (std::size_t i = index; i < shown_end; ++i) {
        if (cells_[i].attribute != rendition) {
          rendition = cells_[i].attribute;
          append_rendition(out, cells_[i].attribute);
        }
        append_glyph(out, cells_[i].character, utf8);
      }
    }
    index = row_end;
  }
}

void HostDisplay::take_terminal() {
  if (output_ == nullptr || drawn_) return;
  drawn_ = true;
  // The text window (all rows but the last) scrolls on its own, so that
  // the last row never moves, also under DOS character output. A window
  // of one row, or one taller than the terminal, cannot be a region.
  const int window_bottom = rows_ - 2;
  text_window_region_ = window_bottom >= 1 && window_bottom < output_->visible_size().rows;
  if (text_window_region_) output_->keep_scrolling_region(0, window_bottom);
}

void HostDisplay::send(std::string out) {
  if (output_ == nullptr) return;
  take_terminal();
  append_cursor_to(out, cursor_row_, cursor_column_);
  output_->write(out);
}

}  // namespace trund::host
