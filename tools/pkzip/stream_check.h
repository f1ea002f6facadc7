// Reading back a deflate stream made in chunks.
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

// Nothing when the stream that read gives is the one that was made and
// every chunk of it decoded to its file bytes when it was made; else what
// is wrong. Each chunk was decoded alone just after it was compressed and
// had to give exactly the bytes read from the file for it
// (ChunkCompressor); here every chunk as read must have the length and the
// CRC-32 of the bytes so checked, the empty final block must follow the
// last when it was appended, and nothing may follow.
std::optional<std::string> check_stream(const StreamReader& read, const StreamLayout& layout);

}  // namespace trund::pkzip
