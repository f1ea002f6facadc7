/*
 * Drives the text screen by two routes: BIOS calls, and direct stores into video memory and the
 * BIOS data area. Storing cells leaves the cursor where it is, and the class keeps no state:
 * segment, columns and page length are read afresh for each store, so a mode change needs no
 * notice here.
 */
#include "services/platform/dos/dos_display.h"

#include "services/platform/dos/dos_calls.h"

namespace trund::dos {

namespace {

// The BIOS data area: columns (word), the length of a page (word), the
// cursor word of each page.
constexpr std::uint16_t columns_word = 0x4A;
constexpr std::uint16_t page_length_word = 0x4C;
constexpr std::uint16_t cursor_words = 0x50;

std::uint32_t word(std::uint8_t high, std::uint8_t low) { return std::uint32_t{high} << 8 | low; }

// Equipment list bits 4 and 5 both set: the initial video mode is the
// monochrome adapter's.
std::uint16_t video_segment() {
  Registers r;
  bios<0x11>(r);
  // Both bits must be set: 10h or 20h alone names a colour mode, so a test for non-zero would pick
  // the wrong segment.
  return (r.ax() & 0x0030) == 0x0030 ? 0xB000 : 0xB800;
}

}  // namespace

platform::VideoMode DosDisplay::video_mode() {
  Registers r;
  r.eax = with_ah(0x0F);
  bios<0x10>(r);
  return platform::VideoMode{r.al(), r.ah(), r.bh()};
}

// Adapters before the EGA leave DL as it was: 0, which no screen answers.
std::optional<std::uint8_t> DosDisplay::last_row_index() {
  Registers r;
  // Of the font information only DL is used, the rows less one: 24 on a 25-row screen.
  r.eax = 0x1130;
  bios<0x10>(r);
  if (r.dl() == 0) return std::nullopt;
  return r.dl();
}

platform::CursorState DosDisplay::cursor(std::uint8_t page) {
  Registers r;
  r.eax = with_ah(0x03);
  r.ebx = word(page, 0);
  bios<0x10>(r);
  return platform::CursorState{r.dh(), r.dl(), r.cx()};
}

void DosDisplay::set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  Registers r;
  r.eax = with_ah(0x02);
  r.ebx = word(page, 0);
  r.edx = word(row, column);
  bios<0x10>(r);
}

void DosDisplay::set_cursor_shape(std::uint16_t shape) {
  Registers r;
  r.eax = with_ah(0x01);
  // Same layout as the CX that cursor returns, so a saved shape can go back unchanged.
  r.ecx = shape;
  bios<0x10>(r);
}

void DosDisplay::set_active_page(std::uint8_t page) {
  Registers r;
  r.eax = with_ah(0x05, page);
  bios<0x10>(r);
}

void DosDisplay::store_cells(std::uint8_t page, std::uint8_t row, std::uint8_t column,
                             std::span<const std::uint8_t> characters, std::uint8_t attribute) {
  const std::uint16_t segment = video_segment();
  const std::uint16_t columns = far_word(bios_data_segment, columns_word);
  // With 80 columns and pages of 1000h bytes, page 1, row 2, column 5 is 4096 + (160 + 5) * 2 =
  // 4426. Characters past the last column run on into the next row.
  std::uint32_t offset = std::uint32_t{far_word(bios_data_segment, page_length_word)} * page +
                         (std::uint32_t{row} * columns + column) * 2;
  for (const std::uint8_t character : characters) {
    // The low byte is stored first, so 'A' in attribute 07h, the word 0741h, lies in memory as
    // character, then attribute.
    set_far_word(segment, static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(word(attribute, character)));
    offset += 2;
  }
}

void DosDisplay::set_cursor_word(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  // Page 2 has its word at 54h. This changes only the BIOS's record; the cursor on the screen does
  // not move.
  set_far_word(bios_data_segment, static_cast<std::uint16_t>(cursor_words + 2 * page),
               static_cast<std::uint16_t>(word(row, column)));
}

void DosDisplay::scroll_up(std::uint8_t lines, platform::CellRect area, std::uint8_t attribute) {
  Registers r;
  // A count of 0 blanks the whole area.
  r.eax = with_ah(0x06, lines);
  r.ebx = word(attribute, 0);
  r.ecx = word(area.top, area.left);
  r.edx = word(area.bottom, area.right);
  bios<0x10>(r);
}

void DosDisplay::write_repeated(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                                std::uint16_t count) {
  Registers r;
  r.eax = with_ah(0x09, character);
  r.ebx = word(page, attribute);
  r.ecx = count;
  bios<0x10>(r);
}

void DosDisplay::beep() {
  Registers r;
  // Output through DOS, not the BIOS, so the bell follows a redirected standard output.
  r.eax = with_ah(0x06);
  r.edx = 0x07;
  dos_int21(&r);
}

}  // namespace trund::dos
