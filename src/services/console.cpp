#include "services/console.h"

#include <algorithm>
#include <span>
#include <string>

#include "services/failure.h"
#include "services/key_decoding.h"
#include "services/number_text.h"

namespace trund {

namespace {

// A handle is the console when it is a character device with the console
// input or console output bit; anything else (a file, NUL, a printer, a
// serial port, a handle DOS refuses to describe) is redirected.
bool is_console_device(const platform::Answer<std::uint16_t>& answer) {
  const auto* word = std::get_if<std::uint16_t>(&answer);
  if (word == nullptr) return false;
  namespace bits = platform::device_bits;
  return (*word & bits::character_device) != 0 && (*word & (bits::console_input | bits::console_output)) != 0;
}

// The visible cursor of a text mode: the underline of the 8-line cell, or
// of the 14-line cell of the monochrome mode 7.
std::uint16_t normal_cursor_shape(std::uint8_t mode) { return mode == 7 ? 0x0B0C : 0x0607; }

// A start line below the end line (the hidden shape 2707h among them)
// shows no cursor; the end puts back a visible one.
std::uint16_t shape_to_restore(std::uint16_t shape, std::uint8_t mode) {
  const auto start_line = static_cast<std::uint8_t>(shape >> 8);
  const auto end_line = static_cast<std::uint8_t>(shape & 0xFF);
  return start_line > end_line ? normal_cursor_shape(mode) : shape;
}

// A text that does not fit on the rest of the line begins a new one, unless
// it already stands at its start: so an item that fits in a whole line
// never straddles two, and a longer one begins at column 1 and wraps. With
// W at most 255, an item of 256 bytes or more never fits. After more than
// W characters of redirected output even an empty item does not fit.
bool item_fits(std::size_t length, int used, int width) {
  return width - used >= static_cast<int>(length);  // a Text holds at most 32,767 bytes
}

// The 1-based position of a BIOS cursor. One found outside the screen is
// taken as on its edge: below row R as row R, right of the last column as
// the full row.
ScreenPosition screen_position(const platform::CursorState& cursor, const ConsoleState& state) {
  return ScreenPosition{std::min(cursor.row + 1, int{state.screen_rows}),
                        std::min(cursor.column + 1, state.screen_width + 1)};
}

}  // namespace

Console::Console(platform::Display& display, platform::Keyboard& keyboard, platform::Files& handles)
    : display_(display),
      keyboard_(keyboard),
      handles_(handles),
      screen_(state_, display),
      redirected_(state_, handles) {
  // Before console_start nothing has been asked: neither handle counts as
  // redirected, as for standard output.
  state_.stdin_redirected = false;
}

// Screens of fewer than 2 rows are taken as 2, so that the text window
// holds a row.
void Console::console_start() {
  state_ = ConsoleState{};
  state_.stdout_redirected = !is_console_device(handles_.device_information(platform::standard_output));

  const platform::VideoMode mode = display_.video_mode();
  const std::optional<std::uint8_t> last_row = display_.last_row_index();
  state_.screen_width = std::max<std::uint8_t>(mode.columns, 1);
  state_.screen_rows = last_row ? static_cast<std::uint8_t>(std::clamp(*last_row + 1, 2, 255)) : 25;
  state_.text_window = TextWindow{1, state_.screen_rows - 1, 1, state_.screen_width};

  const platform::CursorState cursor = display_.cursor(mode.active_page);
  state_.output_position = screen_position(cursor, state_);
  if (state_.output_position.row == state_.screen_rows) {
    state_.output_position.row = state_.screen_rows - 1;
    state_.start_scroll_pending = true;
  }

  state_.start_mode = mode.mode;
  state_.start_page = mode.active_page;
  state_.start_shape = shape_to_restore(cursor.shape, mode.mode);
}

void Console::print_text(const Text& text) { print_item(text.bytes()); }

void Console::print_text_line(const Text& text) {
  print_item(text.bytes());
  line_end();
}

namespace {

// number_text of the value and one blank.
Outcome<Text> number_item(Single value) {
  const Outcome<Text> number = number_text(value);
  if (!number) return number.failure();
  const Outcome<Text> blank = Text::of(" ");
  if (!blank) return blank.failure();
  return text_concat(*number, *blank);
}

}  // namespace

Outcome<> Console::print_number(Single value) {
  const Outcome<Text> item = number_item(value);
  if (!item) return item.failure();
  print_text(*item);
  return {};
}

Outcome<> Console::print_number_line(Single value) {
  const Outcome<Text> item = number_item(value);
  if (!item) return item.failure();
  print_text_line(*item);
  return {};
}

void Console::print_item(std::string_view bytes) {
  if (!state_.stdout_redirected) screen_.hide_cursor();
  const int used = state_.stdout_redirected ? (state_.redirected_column - 1) & 0xFF
                                            : state_.output_position.column - 1;
  if (!item_fits(bytes.size(), used, state_.screen_width) && used != 0) line_end();
  if (state_.stdout_redirected) {
    redirected_.write_item(bytes);
  } else {
    screen_.write_item(bytes);
  }
}

// Every line end of the print operations is the character 0Dh.
void Console::line_end() {
  if (state_.stdout_redirected) {
    redirected_.line_end();
  } else {
    screen_.line_end();
  }
}

void Console::clear_screen() { screen_.clear(); }

Outcome<Text> Console::poll_key() {
  if (stdin_redirected()) {
    std::uint8_t byte = 0;
    const platform::Answer<std::size_t> answer = handles_.read(platform::standard_input, std::span(&byte, 1));
    const auto* count = std::get_if<std::size_t>(&answer);
    if (count != nullptr && *count == 0) return Failure::normal_end();
    return Text::of(std::string(1, static_cast<char>(byte)));
  }
  // The buffer is never flushed: keys typed earlier come in the order typed.
  const bool enhanced = enhanced_keyboard(keyboard_.keyboard_flags(), keyboard_.machine_model());
  while (keyboard_.key_waiting(enhanced)) {
    const DecodedKey key = decode_key(keyboard_.take_key(enhanced), enhanced);
    if (!key.poll_again) return Text::of(key.bytes);
  }
  return Text();
}

bool Console::stdin_redirected() {
  if (!state_.stdin_redirected) {
    state_.stdin_redirected = !is_console_device(handles_.device_information(platform::standard_input));
  }
  return *state_.stdin_redirected;
}

void Console::console_hand_over() { screen_.show_cursor(normal_cursor_shape(state_.start_mode)); }

void Console::console_take_back() {
  state_.output_position = screen_position(display_.cursor(state_.start_page), state_);
  screen_.hide_cursor();
  if (state_.output_position.row == state_.screen_rows) line_end();
}

void Console::console_end() {
  if (!state_.display_used) return;
  display_.set_active_page(state_.start_page);
  screen_.show_cursor(state_.start_shape);
}

void Console::dos_line_end_written() {
  state_.output_position =
      ScreenPosition{std::min(state_.output_position.row + 1, state_.text_window.bottom_row), 1};
}

}  // namespace trund
