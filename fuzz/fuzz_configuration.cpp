// read_configuration on any bytes as "trund.cfg" on the simulated PC. It
// gives the three settings or raises one of the reading failures, and
// then:
// - size_limit is finite; target_file and archive_dir fit an item (at most
//   32,766 bytes, archive_dir one more for its "\"), hold no NUL and no
//   Ctrl-Z, and a carriage return in them only right after a line feed;
//   archive_dir ends in "\";
// - close_all leaves no file open, after a failure too;
// - a Ctrl-Z ends the file: whatever follows one changes nothing;
// - every text value is given back to the text space.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check/configuration.h"
#include "check/settings.h"
#include "invariant.h"
#include "services/failure.h"
#include "services/file_input.h"
#include "services/text.h"
#include "sim/sim_files.h"
#include "sim/sim_process.h"

namespace {

using trund::fuzz::require;

struct Reading {
  trund::ErrorNumber failure = 0;
  float size_limit = 0;
  std::string target_file;
  std::string archive_dir;
  bool same_as(const Reading& other) const {
    // The limit compares by its bits: -0 and 0 are different readings.
    return failure == other.failure && std::signbit(size_limit) == std::signbit(other.size_limit) &&
           size_limit == other.size_limit && target_file == other.target_file && archive_dir == other.archive_dir;
  }
};

// A failure that reading a file of the simulated PC can raise: an item
// too long (5), a number out of range (6), a suffix that does not fit
// (13), the end of the file (62).
bool reading_failure(trund::ErrorNumber number) {
  namespace error = trund::error;
  return number == error::illegal_function_call || number == error::overflow || number == error::type_mismatch ||
         number == error::input_past_end;
}

void require_line_item(std::string_view line) {
  require(line.find('\0') == std::string_view::npos, "no NUL in a line");
  require(line.find('\x1A') == std::string_view::npos, "no Ctrl-Z in a line of a disk file");
  for (std::size_t i = line.find('\r'); i != std::string_view::npos; i = line.find('\r', i + 1)) {
    require(i > 0 && line[i - 1] == '\n', "a carriage return in a line only after a line feed");
  }
}

void require_valid_settings(const trund::check::Settings& settings) {
  require(!settings.size_limit.is_infinite() && !settings.size_limit.is_nan(), "a finite size_limit");
  require(settings.target_file.length() < trund::Text::max_length, "target_file fits an item");
  require(settings.archive_dir.length() <= trund::Text::max_length, "archive_dir fits a text");
  require(!settings.archive_dir.empty() && settings.archive_dir[settings.archive_dir.length() - 1] == '\\',
          "archive_dir ends in \\");
  require_line_item(settings.target_file.bytes());
  const std::string_view dir = settings.archive_dir.bytes();
  require_line_item(dir.substr(0, dir.size() - 1));
}

Reading read(std::string_view file) {
  trund::sim::SimFiles files;
  trund::sim::SimProcess process;
  files.add_file("C:\\TRUND.CFG", std::string(file));
  trund::FileInput input(files, process);
  trund::check::Settings settings;
  Reading reading;
  const trund::Outcome<> outcome = trund::check::read_configuration(input, settings);
  if (outcome) {
    require_valid_settings(settings);
    reading = Reading{0, std::bit_cast<float>(settings.size_limit.bits()), std::string(settings.target_file.bytes()),
                      std::string(settings.archive_dir.bytes())};
  } else {
    require(reading_failure(outcome.failure().number()), "a failure of reading a file");
    reading.failure = outcome.failure().number();
  }
  require(static_cast<bool>(input.close_all()), "close_all completes");
  require(files.open_handle_count() == 0, "close_all closes the configuration file");
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t text_in_use = trund::TextSpace::in_use();
  const std::string_view file = trund::fuzz::bytes_of(data, size);
  const Reading reading = read(file);
  const std::string cut_off = std::string(file) + "\x1A" + std::string(file);
  require(read(cut_off).same_as(reading), "nothing after a Ctrl-Z is read");
  require(trund::TextSpace::in_use() == text_in_use, "every text value is given back");
  return 0;
}
