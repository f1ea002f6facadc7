// The text display: INT 10h, stores into video memory (B800h, or B000h on
// a monochrome adapter by INT 11h) and the BIOS data area.
#pragma once

#include "services/platform/platform.h"

namespace trund::dos {

class DosDisplay final : public platform::Display {
 public:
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
};

}  // namespace trund::dos
