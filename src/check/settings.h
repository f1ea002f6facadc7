// The three settings read from the configuration file.
#pragma once

#include "services/single.h"
#include "services/text.h"

namespace trund::check {

struct Settings {
  Single size_limit;
  Text target_file;
  Text archive_dir;  // always ends in "\"
};

// Both files of the program are read on this channel, one after the other.
inline constexpr std::int16_t file_channel = 22;

}  // namespace trund::check
