// The archive outcome: name an archive after the clock, show the archiver's
// command line, run the archiver, then delete the watched file.
#pragma once

#include "check/settings.h"
#include "services/services.h"

namespace trund::check {

Outcome<> archive_step(Services& services, const Settings& settings);

}  // namespace trund::check
