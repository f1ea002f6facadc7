// The host's files: full DOS names opened read-only through the drive map,
// the DOS device names, and the standard handles 0 and 1.
//
// A handle is the host file descriptor. A directory, a regular file and
// anything else that can be positioned is a disk file (device information
// 0); a character device, a FIFO and a socket are character devices (bit
// 7), and the console device (bits 7, 1 and 0) exactly when it is the
// controlling terminal. Setting the device information (raw mode) changes
// nothing on the host and succeeds for character devices. Sharing and lock
// violations do not occur: the host has no mandatory locks and no deny
// modes, so the extended error is never 32 or 33.
#pragma once

#include <map>
#include <optional>

#include "services/platform/host/drive_map.h"
#include "services/platform/host/file_position.h"
#include "services/platform/host/host_errors.h"
#include "services/platform/platform.h"

namespace trund::host {

class HostFiles final : public platform::Files {
 public:
  // The controlling terminal's device is looked for when first needed...
  explicit HostFiles(DriveMap drives);
  // ...or given by whoever holds the terminal (none: there is none).
  HostFiles(DriveMap drives, std::optional<unsigned> controlling_terminal);
  ~HostFiles() override;  // closes every handle it opened
  HostFiles(const HostFiles&) = delete;
  HostFiles& operator=(const HostFiles&) = delete;

  const DriveMap& drives() const { return drives_; }

  std::uint8_t current_drive() override;
  platform::Answer<std::string> current_directory(std::uint8_t drive_letter) override;
  // Only the read-only access code is carried out (any other answers
  // "invalid access code"); the sharing mode has no host meaning.
  platform::Answer<platform::Handle> open(const std::string& full_name, std::uint8_t request) override;
  platform::Answer<std::size_t> read(platform::Handle handle, std::span<std::uint8_t> buffer) override;
  platform::Answer<std::size_t> write(platform::Handle handle, std::span<const std::uint8_t> bytes) override;
  platform::Answer<std::uint64_t> seek(platform::Handle handle, std::int64_t offset,
                                       platform::SeekOrigin origin) override;
  // The standard handles belong to the process and are not closed here.
  platform::Answer<platform::Done> close(platform::Handle handle) override;
  platform::Answer<std::uint16_t> device_information(platform::Handle handle) override;
  platform::Answer<platform::Done> set_device_information(platform::Handle handle, std::uint16_t word) override;
  std::uint16_t extended_error() override { return last_error_; }
  // The host reads only and keeps no buffers of its own to flush.
  platform::Answer<platform::Done> reset_disks() override { return platform::Done{}; }

 private:
  std::optional<int> descriptor(platform::Handle handle) const;
  // Whether fd is a character device; none when it is no open descriptor.
  static std::optional<bool> character_device(int fd);
  // The same for a handle: what its open found, for the handles opened here.
  std::optional<bool> character_device(platform::Handle handle, int fd) const;
  // The position the host keeps for a handle it opened; none for others.
  FilePosition* kept_position(platform::Handle handle);
  // Moves fd to the kept position when it stands elsewhere; false (errno
  // set) when it cannot be moved.
  static bool descriptor_at_position(int fd, FilePosition* position);
  // The controlling terminal's device, looked for when first needed.
  std::optional<unsigned> controlling_terminal();
  // A descriptor that open got, taken on as a handle or refused.
  platform::Answer<platform::Handle> adopt(int fd);
  template <typename T>
  platform::Answer<T> refuse(const Refusal& refusal);
  template <typename T>
  platform::Answer<T> refuse_errno(int host_error, int fd);

  struct Opened {
    bool character_device;
    std::optional<FilePosition> position;  // kept for a regular file
  };

  DriveMap drives_;
  // Each handle is its descriptor.
  std::map<platform::Handle, Opened> opened_;
  std::optional<std::optional<unsigned>> terminal_;  // once looked for
  std::uint16_t last_error_ = 0;
};

}  // namespace trund::host
