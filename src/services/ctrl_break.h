// The Ctrl-Break setting: the system's while a child runs and after the
// end, off while the program runs.
#pragma once

#include "services/platform/platform.h"
#include "services/system_settings.h"

namespace trund::ctrl_break {

// Notes the current setting as the system's and switches checking off:
// at start-up, and after each child (which may have changed it).
void take_over(platform::Process& process, SystemSettings& settings);
// Sets the system's setting again: before each child, and at the end.
void give_back(platform::Process& process, const SystemSettings& settings);

}  // namespace trund::ctrl_break
