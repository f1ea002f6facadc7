/*
 * Keeps one temporary file's name and directory in static storage, where a signal handler can
 * reach them, with a flag that says whether to remove it. create_temporary_file registers the file
 * while the ending signals are blocked, keep_after_interrupt drops it, and the handler unlinks it,
 * ends an open progress line and raises the signal again with its default action.
 */
#include "pkzip/interrupt_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

namespace trund::pkzip {
namespace {

constexpr std::array<int, 12> ending_signals = {SIGTERM, SIGINT,  SIGHUP,    SIGQUIT, SIGPIPE, SIGALRM,
                                                SIGUSR1, SIGUSR2, SIGXFSZ, SIGVTALRM, SIGPROF, SIGXCPU};

// Written only while disarmed; the handler reads them only while armed.
char temporary_name[NAME_MAX + 1];
int temporary_directory = -1;
volatile sig_atomic_t armed = 0;
volatile sig_atomic_t line_open = 0;

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : ending_signals) sigaddset(&set, signal_number);
  return set;
}

// Runs at an arbitrary point of the program, so it keeps to async-signal-safe calls: no stdio, no
// allocation.
void remove_then_end(int signal_number) {
  if (armed != 0) ::unlinkat(temporary_directory, temporary_name, 0);
  if (line_open != 0) {
    // Standard output may be the very pipe that is gone: the file first.
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, "\n", 1);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);  // delivered as the handler returns
}

}  // namespace

void clean_up_on_ending_signals() {
  struct sigaction action {};
  action.sa_handler = remove_then_end;
  // The other ending signals wait while the handler runs, so a second one cannot cut the removal
  // short.
  action.sa_mask = ending_set();
  for (const int signal_number : ending_signals) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(signal_number, &action, nullptr);
  }
}

int create_temporary_file(int directory, const std::string& stem, std::string& name) {
  // A file registered by an earlier call is dropped here, even if this call then fails.
  armed = 0;
  constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // The array holds 62 characters and a terminating zero, so its size is 63 and the last index to
  // pick is 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + ".";
    for (int i = 0; i < 6; ++i) name += letters[pick(random)];
    if (name.size() >= sizeof temporary_name) {
      errno = ENAMETOOLONG;
      return -1;
    }
    // Held back from the moment the file exists until it is registered.
    const sigset_t ending = ending_set();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    const int fd = ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int create_error = errno;
    if (fd >= 0) {
      std::memcpy(temporary_name, name.c_str(), name.size() + 1);
      // The handler unlinks relative to this descriptor, so the caller must keep it open until
      // keep_after_interrupt.
      temporary_directory = directory;
      armed = 1;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // Only a name that already exists is worth another try; other errors would come again.
    if (fd >= 0 || create_error != EEXIST) {
      errno = create_error;
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

void keep_after_interrupt() { armed = 0; }

void progress_line_open(bool open) { line_open = open ? 1 : 0; }

}  // namespace trund::pkzip
