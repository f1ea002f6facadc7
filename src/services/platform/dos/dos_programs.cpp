#include "services/platform/dos/dos_programs.h"

#include <string>

#include "services/platform/dos/dos_calls.h"

// Function 4B00h (dos_exec.S): 0 when the child ran and has ended, else
// the DOS error code.
extern "C" [[gnu::regparm(0)]] int dos_exec(const char* path, const void* parameter_block);

namespace trund::dos {

namespace {

std::uint32_t address(const void* data) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data)); }

std::uint16_t data_segment() {
  std::uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

// A far pointer as DOS reads it: the offset word, then the segment word.
std::uint32_t far_address(std::uint16_t segment, const void* data) {
  return std::uint32_t{segment} << 16 | (address(data) & 0xFFFF);
}

// The parameter block of function 4B00h.
struct __attribute__((packed)) ExecParameterBlock {
  std::uint16_t environment_segment;
  std::uint32_t command_tail;
  std::uint32_t first_block;
  std::uint32_t second_block;
};
static_assert(sizeof(ExecParameterBlock) == 14);

}  // namespace

platform::ParsedFileName DosPrograms::parse_file_name(std::string_view text, std::uint8_t mode) {
  // The text ends at a NUL; the block as DOS fills it is 37 bytes, of
  // which the seam keeps the first 16 (drive, name, extension, ...).
  const std::string terminated(text);
  std::uint8_t block[37] = {};
  Registers r;
  r.eax = with_ah(0x29, mode);
  r.esi = address(terminated.c_str());
  r.edi = address(block);
  dos_int21(&r);
  platform::ParsedFileName parsed{};
  for (std::size_t i = 0; i < parsed.block.size(); ++i) parsed.block[i] = block[i];
  parsed.consumed = r.esi - address(terminated.c_str());
  return parsed;
}

// Function 4B00h with the program's environment (segment 0: a copy for
// the child); after the child's end, function 4Dh gives its exit status.
platform::Answer<platform::ChildEnd> DosPrograms::execute(const platform::ExecRequest& request) {
  const std::string path(request.interpreter_path);
  const std::uint16_t data = data_segment();
  const ExecParameterBlock block{0,
                                 far_address(data, request.command_tail.data()),
                                 far_address(data, request.first_block.data()),
                                 far_address(data, request.second_block.data())};
  const int refused = dos_exec(path.c_str(), &block);
  if (refused != 0) return platform::DosError{static_cast<std::uint16_t>(refused)};
  Registers r;
  r.eax = with_ah(0x4D);
  dos_int21(&r);
  return platform::ChildEnd{r.al()};
}

}  // namespace trund::dos
