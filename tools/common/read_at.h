// Reading a file at an offset, whatever the pieces the host hands out.
#pragma once

#include <cstdint>
#include <span>

namespace trund::stand_in {

// Reads from offset until the buffer is full or the file ends; answers
// the count or -errno.
long read_at(int fd, std::span<std::uint8_t> buffer, std::uint64_t offset);

}  // namespace trund::stand_in
