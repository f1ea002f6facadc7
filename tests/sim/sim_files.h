// The simulated PC's files: drives with directories and files, devices,
// the standard handles, and scriptable DOS answers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "services/platform/platform.h"

namespace trund::sim {

class SimFiles final : public platform::Files {
 public:
  // The standard handles. Device-information words: the console device is
  // a character device with the console bits; a disk file is 0.
  static constexpr std::uint16_t console_device = platform::device_bits::character_device |
                                                  platform::device_bits::console_input |
                                                  platform::device_bits::console_output;
  std::uint16_t stdin_device = console_device;
  std::uint16_t stdout_device = console_device;
  std::string stdin_bytes;   // what a read of handle 0 delivers, in order
  std::string stdout_bytes;  // everything written to handle 1

  std::uint8_t current_drive() override { return 'C'; }
  platform::Answer<std::string> current_directory(std::uint8_t) override { return std::string(); }
  platform::Answer<platform::Handle> open(const std::string&, std::uint8_t) override {
    return platform::DosError{2};
  }
  platform::Answer<std::size_t> read(platform::Handle handle, std::span<std::uint8_t> buffer) override;
  platform::Answer<std::size_t> write(platform::Handle handle, std::span<const std::uint8_t> bytes) override;
  platform::Answer<std::uint64_t> seek(platform::Handle, std::int64_t, platform::SeekOrigin) override {
    return platform::DosError{6};
  }
  platform::Answer<platform::Done> close(platform::Handle) override { return platform::DosError{6}; }
  platform::Answer<std::uint16_t> device_information(platform::Handle handle) override;
  platform::Answer<platform::Done> set_device_information(platform::Handle, std::uint16_t) override {
    return platform::Done{};
  }
  std::uint16_t extended_error() override { return 0; }
  platform::Answer<platform::Done> reset_disks() override { return platform::Done{}; }

 private:
  std::size_t stdin_position_ = 0;
};

}  // namespace trund::sim
