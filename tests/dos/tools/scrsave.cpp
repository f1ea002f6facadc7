// SCRSAVE FILE: saves the text screen to FILE: "SC", the video mode, the
// columns, the rows, the cursor row and column, the active page, the cursor
// shape (start line, end line), then each cell of the page as its
// character and its attribute, row by row.
#include <cstdint>

#include "services/platform/dos/dos_calls.h"
#include "tool_support.h"

namespace {

using trund::dos::bios_data_segment;
using trund::dos::far_byte;
using trund::dos::far_word;

constexpr std::uint16_t largest_screen = 132 * 60 * 2;
constexpr std::uint16_t header_bytes = 10;
std::uint8_t saved[header_bytes + largest_screen];

}  // namespace

extern "C" int dos_main() {
  const std::uint8_t mode = far_byte(bios_data_segment, 0x49);
  const std::uint16_t columns = far_word(bios_data_segment, 0x4A);
  const std::uint16_t rows = static_cast<std::uint16_t>(far_byte(bios_data_segment, 0x84) + 1);
  const std::uint8_t page = far_byte(bios_data_segment, 0x62);
  const std::uint16_t cursor = far_word(bios_data_segment, static_cast<std::uint16_t>(0x50 + 2 * page));
  const std::uint16_t shape = far_word(bios_data_segment, 0x60);
  const std::uint16_t page_offset = far_word(bios_data_segment, 0x4E);
  const std::uint16_t video = mode == 7 ? 0xB000 : 0xB800;
  const std::uint16_t cells = static_cast<std::uint16_t>(rows * columns * 2);
  if (cells > largest_screen) {
    tool::print("screen too large\r\n");
    return 1;
  }
  const std::uint8_t header[header_bytes] = {'S',
                                             'C',
                                             mode,
                                             static_cast<std::uint8_t>(columns),
                                             static_cast<std::uint8_t>(rows),
                                             static_cast<std::uint8_t>(cursor >> 8),
                                             static_cast<std::uint8_t>(cursor),
                                             page,
                                             static_cast<std::uint8_t>(shape >> 8),
                                             static_cast<std::uint8_t>(shape)};
  for (std::uint16_t i = 0; i < header_bytes; ++i) saved[i] = header[i];
  for (std::uint16_t i = 0; i < cells; ++i) {
    saved[header_bytes + i] = far_byte(video, static_cast<std::uint16_t>(page_offset + i));
  }
  if (!tool::write_file(tool::command_tail(), saved, static_cast<std::uint16_t>(header_bytes + cells))) {
    tool::print("cannot write the screen file\r\n");
    return 1;
  }
  return 0;
}
