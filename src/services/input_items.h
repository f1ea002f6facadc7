// The item rules: how a numeric field and a line are collected from a
// channel's bytes, and where each item leaves the channel.
#pragma once

#include <cstddef>

#include "services/byte_source.h"
#include "services/text.h"

namespace trund {

// An item holds at most 32,766 bytes; its terminating NUL takes the
// 32,767th. A longer one raises 5.
inline constexpr std::size_t max_item_length = 32766;

// The input field of a numeric item, before conversion. Leading blanks are
// skipped (the end before the first other byte raises 62); the field ends
// at a blank, a comma, a carriage return that does not directly follow a
// line feed, or the end; line feeds stay in it, NUL bytes vanish, and a
// carriage return right after line feeds is dropped. After it, blanks are
// skipped and one comma or line end is consumed.
Outcome<Text> read_number_field(ByteSource& source);

// One line, without its ending carriage return (the end before the first
// byte raises 62). A line feed, and a carriage return right after one,
// stay in it; NUL bytes vanish. A line feed after the ending carriage
// return is consumed.
Outcome<Text> read_line(ByteSource& source);

}  // namespace trund
