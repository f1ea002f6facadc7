#include "services/platform/host/stdout_buffer.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "services/platform/host/pipe_write.h"

namespace trund::host::stdout_buffer {

namespace {

enum class Mode { not_known, buffered, unbuffered };

constexpr std::size_t capacity = 4096;

std::array<std::uint8_t, capacity> kept{};
volatile std::sig_atomic_t kept_size = 0;
sigset_t mask_before_holding{};
Mode mode = Mode::not_known;

// Every signal that can end the process from outside. Faults stay
// deliverable (they come from the program itself), and so do the
// job-control signals, which stop and go on but end nothing.
sigset_t ending_signals() {
  sigset_t signals{};
  sigfillset(&signals);
  for (const int kept_deliverable :
       {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
    sigdelset(&signals, kept_deliverable);
  }
  return signals;
}

extern "C" void flush_at_exit() { flush(); }

// On first use: the mode the environment asks for, and the flush at exit().
Mode set_up() {
  const char* unbuffered = std::getenv("TRUND_UNBUFFERED");
  std::atexit(flush_at_exit);
  return unbuffered != nullptr && std::strcmp(unbuffered, "1") == 0 ? Mode::unbuffered : Mode::buffered;
}

void start_holding() {
  const sigset_t signals = ending_signals();
  pthread_sigmask(SIG_BLOCK, &signals, &mask_before_holding);
}

// Writes the kept bytes; stops at the first refusal other than an
// interruption or a descriptor that is not ready yet.
void write_kept() {
  const auto size = static_cast<std::size_t>(kept_size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = ::write(STDOUT_FILENO, kept.data() + done, size - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd writable{STDOUT_FILENO, POLLOUT, 0};
      ::poll(&writable, 1, -1);
    } else {
      if (written < 0 && errno == EPIPE) take_raised_pipe_signal();
      return;
    }
  }
}

}  // namespace

void put(std::span<const std::uint8_t> bytes) {
  if (mode == Mode::not_known) mode = set_up();
  while (!bytes.empty()) {
    if (kept_size == 0) start_holding();
    const auto size = static_cast<std::size_t>(kept_size);
    const std::size_t taken = std::min(bytes.size(), capacity - size);
    std::memcpy(kept.data() + size, bytes.data(), taken);
    kept_size = static_cast<std::sig_atomic_t>(size + taken);
    bytes = bytes.subspan(taken);
    if (mode == Mode::unbuffered || static_cast<std::size_t>(kept_size) == capacity) flush();
  }
}

void flush() {
  if (kept_size == 0) return;
  const int error_before = errno;
  write_kept();
  kept_size = 0;
  pthread_sigmask(SIG_SETMASK, &mask_before_holding, nullptr);
  errno = error_before;
}

}  // namespace trund::host::stdout_buffer
