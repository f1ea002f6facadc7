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
// made from; else what is wrong. Each chunk is inflated on its own, primed
// with the window of file bytes before it (read again from source_fd),
// and must give exactly its size with its CRC-32; only the last may end
// the stream, and nothing may follow it. When every chunk gives its file
// bytes, so does the whole stream inflated in one pass, since each chunk
// then starts with the same window that it was made with.
std::optional<std::string> check_stream(const StreamReader& read, const StreamLayout& layout, int source_fd,
                                        unsigned workers);

}  // namespace trund::pkzip
