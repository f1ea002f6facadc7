// Drives the host display and keyboard on the real terminal, one operation
// per argument group, so the tmux tests can check the terminal layer on its
// own. Not shipped. What it reads back (keys, cursor) goes to the file
// named by TERMINAL_DRIVER_LOG, one line per reading.
//
//   store ROW COL HEX ATTR   cells from (ROW, COL), bytes given in hex
//   word ROW COL             the cursor word
//   scroll LINES TOP LEFT BOTTOM RIGHT
//   repeat HEXCHAR COUNT     write_repeated at the cursor word
//   shape HEX                cursor shape
//   beep
//   cursor                   logs "cursor ROW COL" and "size COLUMNS ROWS"
//   keys N                   logs the next N keys as "key CC SS" (enhanced)
//   anykey                   discard_typeahead_and_wait_key, logs "anykey"
//   child PROGRAM ARG        runs a program on the terminal, then takes it back
//   sleep MS
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "services/platform/host/host_display.h"
#include "services/platform/host/host_keyboard.h"
#include "services/platform/host/terminal.h"

namespace {

using trund::host::HostDisplay;
using trund::host::HostKeyboard;
using trund::host::Terminal;

std::uint8_t byte_of(const std::string& text, int base = 10) {
  return static_cast<std::uint8_t>(std::stoul(text, nullptr, base));
}

std::vector<std::uint8_t> hex_bytes(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(byte_of(hex.substr(i, 2), 16));
  return bytes;
}

void run_child(Terminal& terminal, const std::string& program, const std::string& argument) {
  terminal.release_for_child();
  const pid_t child = fork();
  if (child == 0) {
    execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  terminal.reclaim_after_child();
}

}  // namespace

int main(int argc, char** argv) {
  Terminal terminal;
  HostDisplay display(terminal);
  HostKeyboard keyboard(terminal);
  const char* log_name = std::getenv("TERMINAL_DRIVER_LOG");
  std::ofstream log(log_name != nullptr ? log_name : "/dev/null");
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& op = args[i];
    const auto next = [&]() -> const std::string& { return args.at(++i); };
    if (op == "store") {
      const std::uint8_t row = byte_of(next());
      const std::uint8_t column = byte_of(next());
      const std::vector<std::uint8_t> bytes = hex_bytes(next());
      display.store_cells(0, row, column, bytes, byte_of(next(), 16));
    } else if (op == "word") {
      const std::uint8_t row = byte_of(next());
      display.set_cursor_word(0, row, byte_of(next()));
    } else if (op == "scroll") {
      const std::uint8_t lines = byte_of(next());
      const std::uint8_t top = byte_of(next());
      const std::uint8_t left = byte_of(next());
      const std::uint8_t bottom = byte_of(next());
      display.scroll_up(lines, {top, left, bottom, byte_of(next())}, 0x07);
    } else if (op == "repeat") {
      const std::uint8_t character = byte_of(next(), 16);
      display.write_repeated(0, character, 0x07, static_cast<std::uint16_t>(std::stoul(next())));
    } else if (op == "shape") {
      display.set_cursor_shape(static_cast<std::uint16_t>(std::stoul(next(), nullptr, 16)));
    } else if (op == "beep") {
      display.beep();
    } else if (op == "cursor") {
      const auto state = display.cursor(0);
      const auto mode = display.video_mode();
      log << "cursor " << int{state.row} << " " << int{state.column} << "\n"
          << "size " << int{mode.columns} << " " << int{*display.last_row_index()} + 1 << std::endl;
    } else if (op == "keys") {
      for (int n = std::stoi(next()); n > 0; --n) {
        while (!keyboard.key_waiting(true)) {
        }
        const auto key = keyboard.take_key(true);
        char line[32];
        std::snprintf(line, sizeof line, "key %02X %02X", key.character, key.scan);
        log << line << std::endl;
      }
    } else if (op == "anykey") {
      terminal.discard_typeahead_and_wait_key();
      log << "anykey" << std::endl;
    } else if (op == "child") {
      const std::string program = next();
      run_child(terminal, program, next());
    } else if (op == "sleep") {
      usleep(static_cast<useconds_t>(std::stoul(next()) * 1000));
    } else {
      std::fprintf(stderr, "unknown operation %s\n", op.c_str());
      return 2;
    }
  }
  log << "done" << std::endl;
  return 0;
}
