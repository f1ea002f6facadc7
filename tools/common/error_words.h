// The stand-ins' words for what the host answered.
#pragma once

#include <string>

namespace trund::stand_in {

// "Disk full", "Access denied", "File not found", ... for an errno.
std::string describe_error_number(int error_number);

}  // namespace trund::stand_in
