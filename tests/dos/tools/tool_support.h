// What the DOS test tools share: the command tail, files written whole,
// messages and the exit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tool {

// The command tail from the PSP, without the leading blanks.
std::string_view command_tail();
// Creates (or truncates) the file and writes the bytes; false on failure.
bool write_file(std::string_view name, const std::uint8_t* bytes, std::uint16_t count);
void print(std::string_view text);
// The number in decimal digits.
std::string decimal(std::uint32_t value);
[[noreturn]] void exit(std::uint8_t status);
// Puts the handler (in this program's code segment) into the vector.
void hook_vector(std::uint8_t number, void (*handler)());
// Ends and stays resident (function 31h) with the PSP and the code, where
// the hooks live, and `extra` paragraphs of what follows.
[[noreturn]] void stay_resident(std::uint16_t extra, std::uint8_t status);

}  // namespace tool
