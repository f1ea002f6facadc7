/*
 * Blocks SIGPIPE in the calling thread around a single write, so the signal of a failed write
 * stays pending and can be consumed.
 */
#include "services/platform/host/pipe_write.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace trund::host {

ssize_t write_without_pipe_signal(int descriptor, const void* bytes, std::size_t size) {
  sigset_t pipe_signal{};
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t previous{};
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  const ssize_t written = ::write(descriptor, bytes, size);
  const int write_error = errno;
  // Must precede restoring the mask, which would otherwise deliver the pending signal.
  if (written < 0 && write_error == EPIPE) take_raised_pipe_signal();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = write_error;
  return written;
}

void take_raised_pipe_signal() {
  sigset_t pipe_signal{};
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // A zero timeout: returns at once when nothing is pending.
  const timespec no_wait{};
  sigtimedwait(&pipe_signal, nullptr, &no_wait);
}

}  // namespace trund::host
