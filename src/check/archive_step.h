// The archive outcome: name an archive after the clock, show the archiver's
// command line, run the archiver, then delete the watched file once the
// archive shows that it holds the file's measured_length bytes.
#pragma once

#include <cstdint>

#include "check/settings.h"
#include "services/services.h"

namespace trund::check {

Outcome<> archive_step(Services& services, const Settings& settings, std::uint64_t measured_length);

}  // namespace trund::check
