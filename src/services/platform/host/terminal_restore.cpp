/*
 * Keeps all that restoring the terminal needs in file-level variables, filled by arm() before the
 * handlers go in, so that a handler has nothing to build or allocate. The exit hook, disarm() and
 * the ending signals all restore through give_back_now(), and the held flag lets that happen once
 * for each arm(). A resize merely sets a flag, which size_changed() reads and clears later.
 */
#include "services/platform/host/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "services/platform/host/display_sequences.h"

#include "services/platform/host/stdout_buffer.h"

namespace trund::host::terminal_restore {

namespace {

// CAN ends any sequence the interrupted program was writing; then normal
// rendition, saved cursor, whole-screen region (which homes the cursor),
// cursor back, cursor shown. Made when armed, as the region names the
// rows, and kept where a signal handler can write it.
std::array<char, 64> reset_bytes{};
std::size_t reset_size = 0;

void make_reset_bytes(int rows) {
  std::string reset = "\x18\x1b[0m";
  append_full_region_change(reset, rows);
  append_cursor_visibility(reset, true);
  reset_size = std::min(reset.size(), reset_bytes.size());
  std::copy_n(reset.begin(), reset_size, reset_bytes.begin());
}

constexpr std::array<int, 4> ending_signals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

int held_terminal = -1;
termios found_mode{};
volatile std::sig_atomic_t held = 0;
volatile std::sig_atomic_t resized = 0;

struct SavedAction {
  int signal;
  struct sigaction action;
  bool replaced;
};
// The extra last slot is for SIGWINCH.
std::array<SavedAction, ending_signals.size() + 1> saved_actions{};

void write_all(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

extern "C" void on_ending_signal(int signal) { end_as_if_signalled(signal); }

extern "C" void on_resize(int) { resized = 1; }

extern "C" void at_exit() { give_back_now(); }

// On either early return replaced stays false, so disarm() leaves that signal alone.
void install(std::size_t slot, int signal, void (*handler)(int), bool unless_ignored) {
  SavedAction& saved = saved_actions[slot];
  saved.signal = signal;
  saved.replaced = false;
  if (sigaction(signal, nullptr, &saved.action) != 0) return;
  if (unless_ignored && saved.action.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  saved.replaced = sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

void arm(int terminal, const termios& found, int rows) {
  // A static initialiser runs once, so repeated calls of arm() register a single hook.
  static const bool exit_hook = std::atexit(at_exit) == 0;
  (void)exit_hook;
  held_terminal = terminal;
  found_mode = found;
  make_reset_bytes(rows);
  // Set after the descriptor, mode and bytes, which a handler uses as soon as it sees this flag.
  held = 1;
  for (std::size_t i = 0; i < ending_signals.size(); ++i) install(i, ending_signals[i], on_ending_signal, true);
  install(ending_signals.size(), SIGWINCH, on_resize, false);
}

void give_back_now() {
  // Comes before the check, so kept output is written even when no terminal is held.
  stdout_buffer::flush();
  if (held == 0) return;
  // Makes the exit hook harmless after disarm(), when Terminal has closed the descriptor.
  held = 0;
  write_all(held_terminal, reset_bytes.data(), reset_size);
  tcsetattr(held_terminal, TCSADRAIN, &found_mode);
}

void disarm() {
  // Done while the handlers are still installed: with them removed first, a signal could end the
  // process with the terminal still raw.
  give_back_now();
  for (const SavedAction& saved : saved_actions) {
    if (saved.replaced) sigaction(saved.signal, &saved.action, nullptr);
  }
  saved_actions = {};
}

bool size_changed() {
  if (resized == 0) return false;
  // Cleared before the caller asks for the size, so a later resize sets it again and is not
  // missed.
  resized = 0;
  return true;
}

void end_as_if_signalled(int signal) {
  give_back_now();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // Inside the signal's own handler the signal is blocked, so this leaves it pending and the
  // unblocking below delivers it. Called from ordinary code with the signal unblocked, it takes
  // effect here.
  raise(signal);
  sigset_t pending{};
  sigemptyset(&pending);
  sigaddset(&pending, signal);
  sigprocmask(SIG_UNBLOCK, &pending, nullptr);
  // For example 129 for SIGHUP, which is 1.
  _exit(128 + signal);  // a signal whose default action does not end the process
}

}  // namespace trund::host::terminal_restore
