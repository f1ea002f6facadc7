// Reading back a deflate stream made in chunks, on several processors.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "pkzip/stream_layout.h"

namespace trund::pkzip {

// Gives the stream's next bytes: the count, 0 at its end, below 0 when
// reading failed.
using StreamReader = std::function<long(std::span<std::uint8_t>)>;

// Nothing when the stream that read gives inflates to the file it was
// made from; else what is wrong. Each chunk is inflated on its own, with
// nothing before it, and must give exactly its size with its CRC-32; every
// chunk but the last must end with an empty stored block and must not end
// the stream, the last must end it, and nothing may follow it. A chunk that
// inflates alone refers to nothing before its start, so the whole stream
// inflated in one pass gives every chunk's bytes in turn. The chunks are
// inflated on up to `workers` threads, none for a single chunk or worker.
std::optional<std::string> check_stream(const StreamReader& read, const StreamLayout& layout, unsigned workers);

}  // namespace trund::pkzip
