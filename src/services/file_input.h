// File input: numbered channels opened for reading, the byte source with
// its DOS text-file rules, numeric and line items, and closing.
#pragma once

#include <cstdint>

#include "services/platform/platform.h"
#include "services/single.h"
#include "services/text.h"

namespace trund {

class FileInput {
 public:
  FileInput(platform::Files& files, platform::Process& process);
  ~FileInput();
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  // Opens name for reading on channel; never creates a file.
  void open_for_input(const Text& name, std::int16_t channel);
  void select_input_channel(std::int16_t channel);
  // Reads one numeric item from the selected channel.
  Single input_number();
  void end_input();
  // Reads one line from the selected channel and clears the selection.
  Text input_line();
  // The length of the file open on channel (1 for a character device).
  std::uint64_t file_length(std::int16_t channel);
  // Closes every open channel; raises 57, 70 or 75 when a close fails.
  void close_all();
  // The full name: drive, ":", "\", directory path and name, upper case.
  Text full_file_name(const Text& name);

 private:
  struct Channels;
  platform::Files& files_;
  platform::Process& process_;
  Channels* channels_;
};

}  // namespace trund
