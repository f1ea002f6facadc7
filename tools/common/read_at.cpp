/*
 * Repeats pread until the buffer is full or the file ends, without moving the descriptor's own
 * position.
 */
#include "common/read_at.h"

#include <unistd.h>

#include <cerrno>

namespace trund::stand_in {

long read_at(int fd, std::span<std::uint8_t> buffer, std::uint64_t offset) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got =
        ::pread(fd, buffer.data() + filled, buffer.size() - filled, static_cast<off_t>(offset + filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      // An error after some bytes were read answers the error, not their count.
      return -errno;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<long>(filled);
}

}  // namespace trund::stand_in
