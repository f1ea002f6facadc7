// Standard output as the host writes it: the bytes that DOS output and
// handle 1 get are kept in one buffer and written in as few calls as
// possible, in the order they came, unchanged.
//
// The buffer is written out (flushed) before anything else can see the
// output or wait: before a child program runs, before a key wait, before
// the terminal is written to or given back, and at every end of the
// process. While bytes are kept, the signals that could end the process
// are held back, so a signal never ends it with output unwritten: it
// arrives once the bytes are out. SIGPIPE is held the same way, so a pipe
// without a reader fails the write instead of ending the program.
//
// With TRUND_UNBUFFERED=1 in the environment each byte is written by a
// call of its own as soon as it comes, for a reader that wants every byte
// at once; the bytes and their order are the same either way.
#pragma once

#include <cstdint>
#include <span>

namespace trund::host::stdout_buffer {

// Keeps bytes for standard output (writes them at once when unbuffered).
void put(std::span<const std::uint8_t> bytes);

// Writes out every kept byte; what cannot be written (a full disk, a pipe
// without a reader) is lost. Async-signal-safe.
void flush();

}  // namespace trund::host::stdout_buffer
