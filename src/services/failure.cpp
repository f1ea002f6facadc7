#include "services/failure.h"

#include <array>
#include <utility>

namespace trund {

namespace {

Place step_now;

constexpr std::array<std::pair<ErrorNumber, std::string_view>, 28> messages{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {0x9000, "String space corrupt"},
    {0x9007, "Out of stack space"},
    {0x9800, "Requires DOS 2.10 or later"},
    {0x9802, "Out of memory"},
    {0x9803, "DOS memory-arena error"},
    {0x9804, "Far heap corrupt"},
}};

}  // namespace

FailureClass failure_class(ErrorNumber number) {
  if (number >= 1 && number <= 255) return FailureClass::ordinary;
  if (number >= 0x9000 && number <= 0x93FF) return FailureClass::fatal;
  if (number >= 0x9800 && number <= 0x98FF) return FailureClass::start_up;
  return FailureClass::other;
}

std::string_view failure_message(ErrorNumber number) {
  for (const auto& [known, message] : messages) {
    if (known == number) return message;
  }
  return "Unprintable error";
}

void mark_step(Place place) { step_now = place; }

Place current_step() { return step_now; }

Failure fail(ErrorNumber number) { return Failure(number, step_now); }

}  // namespace trund
