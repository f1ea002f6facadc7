// The date and time texts, each from a fresh reading of the clock.
#pragma once

#include "services/platform/platform.h"
#include "services/text.h"

namespace trund {

// "MM-DD-YYYY"
Outcome<Text> date_text(platform::Clock& clock);
// "HH:MM:SS" to the nearest second; "24:00:00" from 23:59:59.50 on.
Outcome<Text> time_text(platform::Clock& clock);

}  // namespace trund
