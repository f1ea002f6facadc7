// How the stand-ins tell what went wrong: every line they write on
// standard error starts with the name of what wrote it ("pkzip:", "del:",
// "dir:", "command:"), so that one grep over a log finds all of them.
#pragma once

#include <string_view>

namespace trund::stand_in {

// "WRITER: MESSAGE" and a line end on standard error.
void tell_error(std::string_view writer, std::string_view message);

}  // namespace trund::stand_in
