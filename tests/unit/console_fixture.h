// A simulated PC for the console's tests: display, keyboard and standard
// handles, with the console on them.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "services/console.h"
#include "sim/sim_display.h"
#include "sim/sim_files.h"
#include "sim/sim_keyboard.h"

namespace trund {
namespace {

// A named table case prints as its name in test listings, not as the
// bytes of its object. (The tests' cases live in this unnamed namespace,
// where argument-dependent lookup finds this.)
template <typename Case>
  requires requires(const Case& c) { std::string_view(c.name); }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace

// The standard handles of SimFiles, with the calls to them recorded and
// reads, writes and device descriptions that can be made to fail.
class RecordedHandles final : public platform::Files {
 public:
  sim::SimFiles files;
  std::vector<platform::Handle> described;  // device_information, in order
  std::vector<std::size_t> write_sizes;     // every write's byte count, in order
  bool writes_fail = false;
  bool reads_fail = false;
  bool descriptions_fail = false;

  std::uint8_t current_drive() override { return files.current_drive(); }
  platform::Answer<std::string> current_directory(std::uint8_t drive) override {
    return files.current_directory(drive);
  }
  platform::Answer<platform::Handle> open(const std::string& name, std::uint8_t request) override {
    return files.open(name, request);
  }
  platform::Answer<std::size_t> read(platform::Handle handle, std::span<std::uint8_t> buffer) override {
    if (reads_fail) return platform::DosError{5};
    return files.read(handle, buffer);
  }
  platform::Answer<std::size_t> write(platform::Handle handle, std::span<const std::uint8_t> bytes) override {
    write_sizes.push_back(bytes.size());
    if (writes_fail) return platform::character_device_critical_error(0x09);
    return files.write(handle, bytes);
  }
  platform::Answer<std::uint64_t> seek(platform::Handle handle, std::int64_t offset,
                                       platform::SeekOrigin origin) override {
    return files.seek(handle, offset, origin);
  }
  platform::Answer<platform::Done> close(platform::Handle handle) override { return files.close(handle); }
  platform::Answer<std::uint16_t> device_information(platform::Handle handle) override {
    described.push_back(handle);
    if (descriptions_fail) return platform::DosError{6};
    return files.device_information(handle);
  }
  platform::Answer<platform::Done> set_device_information(platform::Handle handle, std::uint16_t word) override {
    return files.set_device_information(handle, word);
  }
  std::uint16_t extended_error() override { return files.extended_error(); }
  platform::Answer<platform::Done> reset_disks() override { return files.reset_disks(); }
};

// A disk file as standard input or output.
inline constexpr std::uint16_t disk_file = 0x0000;

struct SimulatedPc {
  explicit SimulatedPc(std::uint8_t columns = 80, std::uint8_t rows = 25) : display(columns, rows) {}

  // Starts the console with the display cursor at a 1-based position.
  void start_at(int row, int column) {
    display.place_cursor(display.active_page, static_cast<std::uint8_t>(row - 1),
                         static_cast<std::uint8_t>(column - 1));
    console.console_start();
  }
  // Starts the console on a cleared screen, at row 1, column 1.
  void start_cleared() {
    console.console_start();
    console.clear_screen();
    display.calls.clear();
  }
  ScreenPosition position() const { return console.state().output_position; }
  // Row text of a 1-based row with its trailing blanks cut off.
  std::string row(int number) const {
    std::string text = display.row_text(static_cast<std::uint8_t>(number - 1));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // Fills every row with its own label, "row 1" to "row R".
  void label_rows() {
    for (int number = 1; number <= display.rows(); ++number) {
      display.show_text(static_cast<std::uint8_t>(number - 1), "row " + std::to_string(number));
    }
  }
  int calls_starting(const std::string& prefix) const {
    int count = 0;
    for (const std::string& call : display.calls) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  sim::SimDisplay display;
  sim::SimKeyboard keyboard;
  RecordedHandles handles;
  Console console{display, keyboard, handles};
};

}  // namespace trund
