// The controlling terminal (/dev/tty) while the program holds it: raw,
// non-echoing, non-blocking input that is never flushed, the terminal's
// size and cursor, the keys typed, and giving it back exactly as found at
// every end (see terminal_restore.h), around each child program, and on
// the signals that end the process.
//
// Without a controlling terminal (no /dev/tty can be opened) it is absent:
// the display is then an unseen grid and no key ever arrives.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "services/platform/host/cursor_report.h"
#include "services/platform/host/key_sequences.h"
#include "services/platform/host/screen_output.h"

namespace trund::host {

// How long the terminal has to answer a cursor position request.
inline constexpr int cursor_report_milliseconds = 500;

class Terminal final : public ScreenOutput {
 public:
  // Opens and takes the controlling terminal, if there is one, and asks it
  // where its cursor is.
  Terminal();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool present() const { return descriptor_ >= 0; }
  // The terminal's device as the kernel numbers it; none without one.
  std::optional<unsigned> device() const { return device_; }
  // TIOCGWINSZ at start; none when the terminal gives no size.
  std::optional<ScreenSize> size_at_start() const { return size_at_start_; }

  bool utf8() override { return utf8_; }
  ScreenSize visible_size() override;
  void write(std::string_view bytes) override;
  void keep_scrolling_region(int top, int bottom) override;
  std::optional<CursorReading> take_cursor_reading() override;

  // The first key typed and not yet taken, without waiting for one.
  std::optional<DecodedKey> peek_key();
  // Waits until input arrives, at most the given time (-1: no limit), and
  // not past the moment an unfinished sequence is decided.
  void wait_for_input(int milliseconds);
  // The first key, waiting for one to be typed; none without a terminal.
  std::optional<DecodedKey> wait_key();
  // Takes the key that peek_key or wait_key answered.
  void drop_key();

  // For the prompt "Hit any key to return to system": discards every key
  // typed so far, then waits for one key (not echoed) and takes it.
  void discard_typeahead_and_wait_key();

  // Before a child program runs: the mode found at start, the whole screen
  // as the scrolling region, the cursor shown where it stands.
  void release_for_child();
  // After it: raw mode and the scrolling region again, and a reading of
  // where the child left the cursor (taken by the display).
  void reclaim_after_child();

  // The program's end: the terminal as it was found. Also done by the
  // destructor and by exit().
  void give_back();

 private:
  enum class InputState { open, lost };

  void enter_raw_mode();
  void read_cursor();
  // Takes the first cursor report in the input from the given place on.
  std::optional<CursorReport> take_report(std::size_t searched_from);
  InputState read_available();
  void wait_readable(int milliseconds);
  void decode_input();
  void check_input(InputState state);

  int descriptor_ = -1;
  std::optional<unsigned> device_;
  termios found_{};
  bool utf8_ = false;
  std::optional<ScreenSize> size_at_start_;
  ScreenSize visible_size_{0, 0};
  int rows_at_start_ = 0;  // the whole screen when it is given back
  struct RegionRows {
    int top;
    int bottom;
  };
  std::optional<RegionRows> region_;  // kept as the scrolling region while held
  std::optional<CursorReading> cursor_reading_;
  int late_reports_ = 0;  // asked for and not come in time
  std::vector<std::uint8_t> input_;  // bytes read and not yet decoded
  std::chrono::steady_clock::time_point last_input_{};
  // Decoded and not yet taken, oldest first; a vector, which takes no memory
  // until a key comes (a deque takes some at once).
  std::vector<DecodedKey> keys_;
};

}  // namespace trund::host
