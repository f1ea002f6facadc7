// Function 29h on the host: the next word of a text parsed into a file
// control block, as DOS does it.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/platform/platform.h"

namespace trund::host {

// Bit 0 of mode passes over leading blanks, tabs and the separators
// ":.;,=+"; the other bits are not honoured (the block always starts
// blank). The block: byte 0 the drive (0 the current one, 1 A:, ...),
// bytes 1-8 the name and 9-11 the extension in upper case, padded with
// blanks, "*" filling the rest of its field with "?"; bytes 12-15 zero.
platform::ParsedFileName parse_file_control_block(std::string_view text, std::uint8_t mode);

}  // namespace trund::host
