#include "pkzip/interrupt_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace trund::pkzip {
namespace {

constexpr std::array<int, 4> ending_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Written only while disarmed; the handler reads it only while armed.
char temporary_path[PATH_MAX + 16];
volatile sig_atomic_t armed = 0;
bool handlers_installed = false;

void remove_then_end(int signal_number) {
  if (armed != 0) ::unlink(temporary_path);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void install_handlers() {
  if (handlers_installed) return;
  struct sigaction action {};
  action.sa_handler = remove_then_end;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : ending_signals) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    // A signal that the archiver was started with ignored stays ignored.
    if (previous.sa_handler != SIG_IGN) sigaction(signal_number, &action, nullptr);
  }
  handlers_installed = true;
}

}  // namespace

int create_temporary_file(std::string& pattern) {
  install_handlers();
  armed = 0;
  // Held back from the moment the file exists until it is registered;
  // the archiver has no other thread while it creates the file.
  sigset_t ending;
  sigset_t before;
  sigemptyset(&ending);
  for (const int signal_number : ending_signals) sigaddset(&ending, signal_number);
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  const int create_error = errno;
  if (fd >= 0 && pattern.size() < sizeof temporary_path) {
    std::memcpy(temporary_path, pattern.c_str(), pattern.size() + 1);
    armed = 1;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = create_error;
  return fd;
}

void keep_after_interrupt() { armed = 0; }

}  // namespace trund::pkzip
