// A value from the environment block: the rest of the first entry that
// begins exactly with the name and "=" (names are matched as written, in
// their case).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/platform/platform.h"

namespace trund {

std::optional<std::string> environment_value(platform::Process& process, std::string_view name);

}  // namespace trund
