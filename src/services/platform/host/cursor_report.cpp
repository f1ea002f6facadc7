#include "services/platform/host/cursor_report.h"

namespace trund::host {

namespace {

// Reads a decimal number at `at`; advances `at` past it. None when there
// is no digit or the number is beyond any screen.
std::optional<int> number_at(std::span<const std::uint8_t> bytes, std::size_t& at) {
  const std::size_t start = at;
  int value = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    value = value * 10 + (bytes[at] - '0');
    if (value > 99999) return std::nullopt;
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

std::optional<CursorReport> report_at(std::span<const std::uint8_t> bytes, std::size_t begin) {
  std::size_t at = begin;
  if (at + 1 >= bytes.size() || bytes[at] != 0x1B || bytes[at + 1] != '[') return std::nullopt;
  at += 2;
  const auto row = number_at(bytes, at);
  if (!row || at >= bytes.size() || bytes[at] != ';') return std::nullopt;
  ++at;
  const auto column = number_at(bytes, at);
  if (!column || at >= bytes.size() || bytes[at] != 'R') return std::nullopt;
  return CursorReport{begin, at + 1, *row, *column};
}

}  // namespace

std::optional<CursorReport> find_cursor_report(std::span<const std::uint8_t> bytes) {
  for (std::size_t begin = 0; begin < bytes.size(); ++begin) {
    if (const auto report = report_at(bytes, begin)) return report;
  }
  return std::nullopt;
}

}  // namespace trund::host
