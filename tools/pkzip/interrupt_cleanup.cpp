#include "pkzip/interrupt_cleanup.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <csignal>
#include <cstring>

namespace trund::pkzip {
namespace {

constexpr std::array<int, 4> ending_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Written only while disarmed; the handler reads it only while armed.
char temporary_path[PATH_MAX + 16];
volatile std::sig_atomic_t armed = 0;
bool handlers_installed = false;

void remove_then_end(int signal_number) {
  if (armed != 0) ::unlink(temporary_path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void remove_on_interrupt(const std::string& path) {
  armed = 0;
  if (path.size() >= sizeof temporary_path) return;
  std::memcpy(temporary_path, path.c_str(), path.size() + 1);
  if (!handlers_installed) {
    struct sigaction action {};
    action.sa_handler = remove_then_end;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : ending_signals) {
      struct sigaction previous {};
      sigaction(signal_number, nullptr, &previous);
      if (previous.sa_handler != SIG_IGN) sigaction(signal_number, &action, nullptr);
    }
    handlers_installed = true;
  }
  armed = 1;
}

void keep_after_interrupt() { armed = 0; }

}  // namespace trund::pkzip
