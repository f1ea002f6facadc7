// Files, directories and the standard handles through INT 21h.
#pragma once

#include "services/platform/platform.h"

namespace trund::dos {

// Holds no state of its own: DOS keeps the open handles, their positions and the current drive.
class DosFiles final : public platform::Files {
 public:
  std::uint8_t current_drive() override;
  // Without drive letter or leading backslash; empty for the root.
  platform::Answer<std::string> current_directory(std::uint8_t drive_letter) override;
  platform::Answer<platform::Handle> open(const std::string& full_name, std::uint8_t request) override;
  // Can return fewer bytes than the buffer holds, and 0 at the end of the file.
  platform::Answer<std::size_t> read(platform::Handle handle, std::span<std::uint8_t> buffer) override;
  platform::Answer<std::size_t> write(platform::Handle handle, std::span<const std::uint8_t> bytes) override;
  platform::Answer<std::uint64_t> seek(platform::Handle handle, std::int64_t offset,
                                       platform::SeekOrigin origin) override;
  platform::Answer<platform::Done> close(platform::Handle handle) override;
  platform::Answer<std::uint16_t> device_information(platform::Handle handle) override;
  platform::Answer<platform::Done> set_device_information(platform::Handle handle, std::uint16_t word) override;
  // Ask straight after the failed call, since a later DOS call can replace the error.
  std::uint16_t extended_error() override;
  platform::Answer<platform::Done> reset_disks() override;
};

}  // namespace trund::dos
