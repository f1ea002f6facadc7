// Finding the terminal's cursor position report ("ESC [ row ; column R")
// among the bytes that arrive after asking for it with "ESC [ 6 n": keys
// typed before may come first, and must stay keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace trund::host {

struct CursorReport {
  std::size_t begin;  // where the report starts in the bytes
  std::size_t end;    // one past its last byte
  int row;            // as the terminal counts, from 1
  int column;
};

// The first complete report in the bytes, if any.
std::optional<CursorReport> find_cursor_report(std::span<const std::uint8_t> bytes);

}  // namespace trund::host
