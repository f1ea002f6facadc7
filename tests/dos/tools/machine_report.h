// What the machine-model tools write about the machine they run on, one
// line each, so that the test can compare what trund's child saw with what
// stood there before trund started: interrupt vectors, the Ctrl-Break
// setting, the largest free block of memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tool_support.h"

namespace tool {

std::string hex(std::uint32_t value, int digits);
// "vector NN SSSS:OOOO"
std::string vector_line(std::uint8_t number);
// "break on" or "break off" (function 33h)
std::string break_line();
// "memory N": the paragraphs of the program's own memory block. The tools
// ask DOS for all it has, so that is the largest free block when the tool
// was started.
std::string memory_line();
// The environment entry's value, or nothing when it is missing.
std::string environment_value(std::string_view name);

}  // namespace tool
