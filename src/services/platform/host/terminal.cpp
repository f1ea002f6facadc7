#include "services/platform/host/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <string>

#include "services/platform/host/cursor_report.h"
#include "services/platform/host/display_sequences.h"
#include "services/platform/host/stdout_buffer.h"
#include "services/platform/host/terminal_restore.h"

namespace trund::host {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto escape_pause = std::chrono::milliseconds(escape_pause_milliseconds);

// Whether the character set of the user's locale is UTF-8. The program
// itself keeps the "C" locale: only the question is asked.
bool locale_is_utf8() {
  const std::string kept = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, kept.c_str());
  return utf8;
}

std::optional<ScreenSize> window_size(int descriptor) {
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
  return ScreenSize{size.ws_col, size.ws_row};
}

int milliseconds_until(Clock::time_point moment) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

Terminal::Terminal() {
  descriptor_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (descriptor_ < 0) return;
  if (tcgetattr(descriptor_, &found_) != 0) {
    ::close(descriptor_);
    descriptor_ = -1;
    return;
  }
  if (unsigned device = 0; ioctl(descriptor_, TIOCGDEV, &device) == 0) device_ = device;
  utf8_ = locale_is_utf8();
  size_at_start_ = window_size(descriptor_);
  visible_size_ = size_at_start_.value_or(ScreenSize{80, 25});
  rows_at_start_ = visible_size_.rows;
  terminal_restore::arm(descriptor_, found_, rows_at_start_);
  enter_raw_mode();
  read_cursor();
}

Terminal::~Terminal() { give_back(); }

void Terminal::give_back() {
  if (!present()) return;
  terminal_restore::disarm();
  ::close(descriptor_);
  descriptor_ = -1;
}

// Raw input: every byte as typed, no echo, no signals from Ctrl+C, no flow
// control, CR not turned into LF; reads never wait. Output goes out as
// written. The change waits for pending output and never flushes input.
void Terminal::enter_raw_mode() {
  termios raw = found_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(descriptor_, TCSADRAIN, &raw);
}

ScreenSize Terminal::visible_size() {
  if (present() && terminal_restore::size_changed()) {
    if (const auto size = window_size(descriptor_)) visible_size_ = *size;
  }
  return visible_size_;
}

void Terminal::write(std::string_view bytes) {
  // Standard output may be this terminal: what was printed to it first
  // comes first.
  stdout_buffer::flush();
  while (present() && !bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal refuses: nothing more to show
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void Terminal::keep_scrolling_region(int top, int bottom) {
  region_ = RegionRows{top, bottom};
  std::string out;
  append_region_change(out, top, bottom);
  write(out);
}

std::optional<CursorReading> Terminal::take_cursor_reading() {
  std::optional<CursorReading> reading = cursor_reading_;
  cursor_reading_.reset();
  return reading;
}

// Asks for a cursor position report. Bytes that arrive around it are keys
// typed meanwhile and stay input; only bytes that arrive after the request
// are searched, so keys typed before it can never be taken for the report.
void Terminal::read_cursor() {
  const std::size_t searched_from = input_.size();
  write("\x1b[6n");
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(cursor_report_milliseconds);
  CursorReading reading;
  while (true) {
    if (const auto report = take_report(searched_from)) {
      reading.position = ScreenPosition{report->row - 1, report->column - 1};
      break;
    }
    const int left = milliseconds_until(deadline);
    if (left == 0) {
      ++late_reports_;
      break;
    }
    wait_readable(left);
    if (read_available() == InputState::lost) break;
  }
  cursor_reading_ = reading;
}

std::optional<CursorReport> Terminal::take_report(std::size_t searched_from) {
  const auto report = find_cursor_report(std::span(input_).subspan(searched_from));
  if (report) {
    const auto begin = input_.begin() + static_cast<std::ptrdiff_t>(searched_from + report->begin);
    input_.erase(begin, begin + static_cast<std::ptrdiff_t>(report->end - report->begin));
  }
  return report;
}

Terminal::InputState Terminal::read_available() {
  std::uint8_t buffer[256];
  while (true) {
    const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
    if (count > 0) {
      input_.insert(input_.end(), buffer, buffer + count);
      last_input_ = Clock::now();
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return InputState::open;
    if (count == 0) {
      // No byte waiting, or a terminal that has hung up: only poll tells.
      pollfd watched{descriptor_, POLLIN, 0};
      const bool hung_up = ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
      return hung_up ? InputState::lost : InputState::open;
    }
    return InputState::lost;
  }
}

void Terminal::wait_readable(int milliseconds) {
  pollfd watched{descriptor_, POLLIN, 0};
  ::poll(&watched, 1, milliseconds);  // a signal (a resize) just ends the wait early
}

// A terminal that has hung up can type no key again: the program ends as
// on SIGHUP rather than wait for ever.
void Terminal::check_input(InputState state) {
  if (state == InputState::lost) terminal_restore::end_as_if_signalled(SIGHUP);
}

void Terminal::decode_input() {
  // A report that came too late is no key (it could look like Ctrl+F3).
  while (late_reports_ > 0 && take_report(0)) --late_reports_;
  const bool paused = Clock::now() - last_input_ >= escape_pause;
  std::size_t used = 0;
  while (used < input_.size()) {
    const KeyDecoding decoding = decode_front_key(std::span(input_).subspan(used), paused, utf8_);
    if (decoding.step == DecodeStep::incomplete) break;
    if (decoding.step == DecodeStep::key) keys_.push_back(decoding.key);
    used += decoding.consumed;
  }
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(used));
}

std::optional<DecodedKey> Terminal::peek_key() {
  if (!present()) return std::nullopt;
  if (keys_.empty()) {
    check_input(read_available());
    decode_input();
  }
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

void Terminal::wait_for_input(int milliseconds) {
  if (!present()) return;
  // With an unfinished sequence waiting, wake when the pause decides it.
  if (!input_.empty()) {
    const int until_pause = std::max(1, milliseconds_until(last_input_ + escape_pause));
    milliseconds = milliseconds < 0 ? until_pause : std::min(milliseconds, until_pause);
  }
  wait_readable(milliseconds);
}

std::optional<DecodedKey> Terminal::wait_key() {
  while (present()) {
    if (const auto key = peek_key()) return key;
    wait_for_input(-1);
  }
  return std::nullopt;
}

void Terminal::drop_key() {
  if (!keys_.empty()) keys_.erase(keys_.begin());
}

void Terminal::discard_typeahead_and_wait_key() {
  if (!present()) return;
  tcflush(descriptor_, TCIFLUSH);
  input_.clear();
  keys_.clear();
  if (wait_key()) drop_key();
}

void Terminal::release_for_child() {
  if (!present()) return;
  std::string out = "\x1b[0m";
  append_full_region_change(out, rows_at_start_);
  append_cursor_visibility(out, true);
  write(out);
  tcsetattr(descriptor_, TCSADRAIN, &found_);
}

void Terminal::reclaim_after_child() {
  if (!present()) return;
  enter_raw_mode();
  if (region_) keep_scrolling_region(region_->top, region_->bottom);
  read_cursor();
}

}  // namespace trund::host
