// The byte source of an input channel: the channel's bytes one by one,
// through a read buffer, with the end-of-file flag and the Ctrl-Z rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "services/outcome.h"
#include "services/platform/platform.h"

namespace trund {

class ByteSource {
 public:
  static constexpr std::size_t disk_buffer_size = 512;
  static constexpr std::uint8_t end_of_file_mark = 0x1A;  // Ctrl-Z

  // A handle read through DOS: a disk file through a 512-byte buffer, a
  // character device one byte per read.
  ByteSource(platform::Files& files, platform::Process& process, platform::Handle handle, bool character_device);
  // A built-in device; it has no input on this system, so it is at its end.
  ByteSource() = default;

  // The next byte, or none at the end. Once the end was met (a read of 0
  // bytes, or a Ctrl-Z on a disk file) it stays, and DOS is not asked
  // again. Raises 57, 70 or 75 when a read fails.
  Outcome<std::optional<std::uint8_t>> next();
  // Steps back over the byte just delivered.
  void unread();
  // Before the first byte of a disk file: passes over mark when the file
  // begins with it; otherwise the file is read from its start as before.
  Outcome<> pass_over_leading(std::span<const std::uint8_t> mark);
  // Whether the channel was opened through DOS (the line-end rule reads on
  // after a carriage return there), not as a built-in device.
  bool through_dos() const { return handle_.has_value(); }

 private:
  platform::Files* files_ = nullptr;
  platform::Process* process_ = nullptr;
  std::optional<platform::Handle> handle_;
  bool character_device_ = false;
  std::vector<std::uint8_t> buffer_;
  std::size_t count_ = 0;
  std::size_t position_ = 0;
  bool at_end_ = false;
};

}  // namespace trund
