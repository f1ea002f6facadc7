// Reading "trund.cfg": the limit, the watched file and the archive directory.
#pragma once

#include "check/settings.h"
#include "services/file_input.h"

namespace trund::check {

// Reads the three settings; leaves the configuration file open on the
// file channel. Raises the failure of whatever cannot be read.
Outcome<> read_configuration(FileInput& files, Settings& settings);

}  // namespace trund::check
