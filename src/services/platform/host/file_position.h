// Where a regular file opened for reading is read from, kept by the host
// so that moving the position needs no system call: the descriptor is
// moved only when a read comes from elsewhere than where it stands.
//
// The length that a move from the end starts from is the one the open
// found, for as long as nothing has been read: until then no operation on
// the handle can tell that moment from the move's own. After a read, or
// for a move the host cannot answer alone, the descriptor is asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "services/platform/platform.h"

namespace trund::host {

class FilePosition {
 public:
  explicit FilePosition(std::uint64_t length_at_open) : length_at_open_(length_at_open) {}

  // The position after the move, when the host knows it without asking;
  // none when the descriptor must carry the move out (and refuse it).
  std::optional<std::uint64_t> moved(std::int64_t offset, platform::SeekOrigin origin);
  // Where the descriptor must stand before the next read, when it stands
  // elsewhere.
  std::optional<std::uint64_t> read_from() const;
  // The descriptor stands at position, after a move it made.
  void descriptor_at(std::uint64_t position);
  // The descriptor read count bytes from where it stood.
  void read_done(std::size_t count) { descriptor_at(descriptor_position_ + count); }

 private:
  std::optional<std::uint64_t> length_at_open_;
  std::uint64_t position_ = 0;
  std::uint64_t descriptor_position_ = 0;
};

}  // namespace trund::host
