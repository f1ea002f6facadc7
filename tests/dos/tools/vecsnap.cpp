// VECSNAP FILE: writes the whole interrupt vector table, the Ctrl-Break
// setting and the memory it was given into FILE, one line each, so that a
// test can compare the machine before a program starts and after it ends.
#include <string>

#include "machine_report.h"
#include "tool_support.h"

extern "C" int dos_main() {
  const std::string_view file = tool::command_tail();
  if (file.empty()) {
    tool::print("VECSNAP file\r\n");
    return 1;
  }
  std::string report;
  for (int number = 0; number < 256; ++number) report += tool::vector_line(static_cast<std::uint8_t>(number)) + "\r\n";
  report += tool::break_line() + "\r\n";
  report += tool::memory_line() + "\r\n";
  return tool::write_file(file, reinterpret_cast<const std::uint8_t*>(report.data()),
                          static_cast<std::uint16_t>(report.size()))
             ? 0
             : 1;
}
