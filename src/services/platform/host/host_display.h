// The text display on the host: a grid of cells (the video memory) that is
// drawn on the terminal as it changes, or, without a terminal, an unseen
// grid: its size, cursor word and cursor shape, so that the program behaves
// the same, but no cells, since nobody sees them and nothing reads them.
//
// The terminal has one display page, page 0; operations on another page
// do nothing. The BIOS cursor word of page 0 and the cursor position are
// one position, where the terminal's cursor is left after each operation:
// that is where DOS character output and child programs go on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "services/platform/host/screen_output.h"
#include "services/platform/platform.h"

namespace trund::host {

class Terminal;

struct GridSize {
  std::uint8_t columns;
  std::uint8_t rows;
};

// The grid for a terminal of the given size: 80 by 25 when the size is
// unknown; otherwise the terminal's size, cut to 255 in each direction (the
// BIOS counts in bytes), with at least 2 rows so that a text window exists
// (on a terminal of one row the second row is simply not shown).
GridSize grid_size_for(std::optional<ScreenSize> terminal_size);

class HostDisplay final : public platform::Display {
 public:
  // On the terminal when it has one, else an unseen grid.
  explicit HostDisplay(Terminal& terminal);
  // On the given output, or unseen (keeping no cells) when it is null.
  HostDisplay(ScreenOutput* output, GridSize size);

  platform::VideoMode video_mode() override;
  std::optional<std::uint8_t> last_row_index() override;
  platform::CursorState cursor(std::uint8_t page) override;
  void set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) override;
  void set_cursor_shape(std::uint16_t shape) override;
  void set_active_page(std::uint8_t page) override;
  void store_cells(std::uint8_t page, std::uint8_t row, std::uint8_t column, std::span<const std::uint8_t> characters,
                   std::uint8_t attribute) override;
  void set_cursor_word(std::uint8_t page, std::uint8_t row, std::uint8_t column) override;
  void scroll_up(std::uint8_t lines, platform::CellRect area, std::uint8_t attribute) override;
  void write_repeated(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                      std::uint16_t count) override;
  void beep() override;

 private:
  struct Cell {
    std::uint8_t character = 0x20;
    std::uint8_t attribute = 0x07;
  };

  std::size_t cell_index(int row, int column) const;
  void take_cursor_reading();
  // Puts the cells [first, first + count) of the grid on the terminal.
  void draw_cells(std::string& out, std::size_t first, std::size_t count, ScreenSize visible) const;
  // At the first drawing: the text window becomes the terminal's
  // scrolling region where it can be one.
  void take_terminal();
  // Writes the drawing with the cursor left at the cursor word.
  void send(std::string out);
  ScreenSize visible_part();

  ScreenOutput* output_;
  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::uint16_t cursor_shape_;
  bool text_window_region_ = false;  // the text window is the terminal's scrolling region
  bool drawn_ = false;
};

}  // namespace trund::host
