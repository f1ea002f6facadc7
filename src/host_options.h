// The two words a Linux user tries first: "trund --help" and
// "trund --version". Either, as the only argument, is answered without a
// run; any other arguments are ignored and trund runs as always.
#pragma once

#include <cstdio>
#include <optional>

namespace trund {

// The exit status when the command line asked for the usage or the
// version (printed on out), else none.
std::optional<int> answer_host_option(int argc, const char* const* argv, std::FILE* out);

}  // namespace trund
