// The CRC-32 of a file's first bytes, read on every processor that the
// reading can use.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "common/processors.h"

namespace trund::stand_in {

// The CRC-32 of the first size bytes of the open file; none when it holds
// fewer or cannot be read. A large head is split into one run of bytes per
// of the `processors` given, read and summed at the same time and joined in
// file order.
std::optional<std::uint32_t> crc_of_head(int descriptor, std::uint64_t size,
                                         unsigned processors = usable_processors());

// The same, with `meanwhile` run on the calling thread while the other
// threads read; the calling thread then sums the runs still left. The
// runs are read from the threads' start on: the head is read, in part,
// before meanwhile ends.
std::optional<std::uint32_t> crc_of_head_beside(int descriptor, std::uint64_t size,
                                                const std::function<void()>& meanwhile,
                                                unsigned processors = usable_processors());

}  // namespace trund::stand_in
