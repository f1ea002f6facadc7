// The simulated PC's files: drives with directories and files, a current
// drive and a current directory per drive, DOS devices reached by name,
// the standard handles, and scriptable DOS answers.
//
// Names are full DOS names ("C:\LOGS\CALLS.LOG"); DOS names are upper
// case, so they are looked up exactly as given, with "/" taken as "\".
// A last component whose base name (before any ".") is a device's name
// opens that device, in any directory that exists.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "services/platform/platform.h"

namespace trund::sim {

using Refusal = std::variant<platform::DosError, platform::CriticalError>;

// The calls whose answers a test can script.
enum class Call { open, read, seek, close, device_information, set_device_information };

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

  SimFiles();  // drive C with its root as current directory, NUL and CON

  // The machine. Adding a directory or file adds its drive and the
  // directories above it.
  std::uint8_t drive = 'C';  // the current drive
  void add_drive(std::uint8_t letter);
  // Adds the drive and the directory too.
  void set_current_directory(std::uint8_t letter, std::string directory);
  void add_directory(const std::string& full_name);
  void add_file(const std::string& full_name, std::string bytes);
  // A character device: its device-information word and the bytes its
  // reads deliver, one queue for all handles open on it.
  void add_device(const std::string& name, std::uint16_t information, std::string input = "");
  std::set<std::uint8_t> unreadable_current_directories;  // function 47h fails

  // Scripted answers: a call on the file or device opened under a full
  // name, or on a handle, is refused with the DOS error or critical error.
  void refuse(Call call, const std::string& full_name, Refusal refusal);
  void refuse_handle(Call call, platform::Handle handle, Refusal refusal);
  std::optional<std::uint16_t> scripted_extended_error;  // else the last refusal's code
  std::optional<Refusal> reset_refusal;

  // What the program did.
  struct ReadCall {
    platform::Handle handle;
    std::size_t requested;
  };
  std::vector<ReadCall> reads;
  std::vector<std::pair<platform::Handle, std::uint16_t>> device_information_sets;  // raw-mode switches
  std::vector<std::string> opened_names;
  std::vector<std::uint8_t> open_requests;
  std::vector<platform::Handle> closed_handles;
  int disk_resets = 0;
  std::size_t open_handle_count() const { return handles_.size(); }
  // The handle a name was last opened on.
  std::optional<platform::Handle> handle_of(const std::string& full_name) const;

  std::uint8_t current_drive() override { return drive; }
  platform::Answer<std::string> current_directory(std::uint8_t drive_letter) override;
  platform::Answer<platform::Handle> open(const std::string& full_name, std::uint8_t request) override;
  platform::Answer<std::size_t> read(platform::Handle handle, std::span<std::uint8_t> buffer) override;
  platform::Answer<std::size_t> write(platform::Handle handle, std::span<const std::uint8_t> bytes) override;
  platform::Answer<std::uint64_t> seek(platform::Handle handle, std::int64_t offset,
                                       platform::SeekOrigin origin) override;
  platform::Answer<platform::Done> close(platform::Handle handle) override;
  platform::Answer<std::uint16_t> device_information(platform::Handle handle) override;
  platform::Answer<platform::Done> set_device_information(platform::Handle handle, std::uint16_t word) override;
  std::uint16_t extended_error() override;
  platform::Answer<platform::Done> reset_disks() override;

 private:
  struct Device {
    std::uint16_t information;
    std::string input;
    std::size_t position = 0;
  };
  struct OpenFile {
    std::string name;         // as passed to open
    std::string target;       // the file's full name, or the device's name
    bool device = false;
    std::uint64_t position = 0;
  };

  std::optional<Refusal> scripted(Call call, platform::Handle handle) const;
  template <typename T>
  platform::Answer<T> refused(const Refusal& refusal);

  std::map<std::uint8_t, std::string> drives_;  // letter: current directory
  std::set<std::string> directories_;          // "C:\LOGS", without the roots
  std::map<std::string, std::string> files_;
  std::map<std::string, Device> devices_;
  std::map<std::pair<Call, std::string>, Refusal> name_refusals_;
  std::map<std::pair<Call, platform::Handle>, Refusal> handle_refusals_;
  std::map<platform::Handle, OpenFile> handles_;
  platform::Handle next_handle_ = 5;
  std::uint16_t last_error_ = 0;
  std::size_t stdin_position_ = 0;
};

}  // namespace trund::sim
