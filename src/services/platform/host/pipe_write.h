// Writing to a descriptor that may be a pipe whose reader has gone.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace trund::host {

// write(2), except that a pipe without a reader fails with EPIPE instead
// of ending the program with SIGPIPE. The signal's disposition is left
// as found, so children still inherit it unchanged.
ssize_t write_without_pipe_signal(int descriptor, const void* bytes, std::size_t size);

}  // namespace trund::host
