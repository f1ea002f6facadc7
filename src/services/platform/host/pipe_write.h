// Writing to a descriptor that may be a pipe whose reader has gone.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace trund::host {

// write(2), except that a pipe without a reader fails with EPIPE instead
// of ending the program with SIGPIPE. The signal's disposition is left
// as found, so children still inherit it unchanged.
ssize_t write_without_pipe_signal(int descriptor, const void* bytes, std::size_t size);

// After a write failed with EPIPE while SIGPIPE was held back: takes the
// signal that the write raised, so that it does not arrive when the
// signal is let through again. Async-signal-safe.
void take_raised_pipe_signal();

}  // namespace trund::host
