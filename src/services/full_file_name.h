// The full file name of a DOS name: drive letter, ":", "\", the directory
// path and the name, a-z in upper case, "." and ".." resolved, each
// component cut to eight bytes and a three-byte extension.
#pragma once

#include <cstddef>
#include <string_view>

#include "services/platform/platform.h"
#include "services/text.h"

namespace trund {

inline constexpr std::size_t max_full_name_length = 128;

// Raises 64 for a name that cannot be a file name, 68 when the current
// directory of the named drive cannot be read.
Outcome<Text> full_file_name(platform::Files& files, const Text& name);

// Whether the last component of a full name holds "*" or "?".
bool last_component_has_wildcard(std::string_view full_name);

}  // namespace trund
