// File input: numbered channels opened for reading, the byte source with
// its DOS text-file rules, numeric and line items, and closing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "services/outcome.h"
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
  Outcome<> open_for_input(const Text& name, std::int16_t channel);
  Outcome<> select_input_channel(std::int16_t channel);
  // Passes over a UTF-8 byte-order mark (EF BB BF) at the very start of the
  // disk file just opened on channel: editors add it unseen.
  Outcome<> pass_over_byte_order_mark(std::int16_t channel);
  // Reads one numeric item from the selected channel (the field by the
  // item rules, converted by parse_number_text).
  Outcome<Single> input_number();
  void end_input();
  // Reads one line from the selected channel and clears the selection.
  Outcome<Text> input_line();
  // The length of the file open on channel (1 for a character device).
  // Raises 52 for a channel not open, 63 when a move of the position
  // fails, 5 for the keyboard.
  Outcome<std::uint64_t> file_length(std::int16_t channel);
  // The length of the file that name names, or none when DOS cannot open
  // or measure it (a missing file, a name DOS refuses, any DOS or critical
  // error). No channel is used: the file is open only while it is
  // measured. Raises only 14, when the text store runs out.
  Outcome<std::optional<std::uint64_t>> length_if_present(const Text& name);
  // Whether the ZIP archive that archive_name names holds the file that
  // file_name names, with at least least_length bytes (zip_holds_entry,
  // the file known by the last component of its full name). Anything that
  // cannot be opened, read or understood answers false; nothing is
  // raised. No channel is used, and only the archive is opened.
  bool archive_holds_file(const Text& archive_name, const Text& file_name, std::uint64_t least_length);
  // Closes and frees every open channel, also when closing one fails;
  // then raises the first failure (57, 70 or 75, or the critical error's).
  Outcome<> close_all();
  // The full name: drive, ":", "\", directory path and name, upper case.
  Outcome<Text> full_file_name(const Text& name);

 private:
  static constexpr std::uint8_t read_only_compatibility = 0x00;
  struct Channels;
  // Opens name through DOS on the free channel; a character device is
  // switched to raw mode.
  Outcome<> open_through_dos(const Text& full_name, std::int16_t channel);

  platform::Files& files_;
  platform::Process& process_;
  std::unique_ptr<Channels> channels_;
};

}  // namespace trund
