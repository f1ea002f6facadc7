#include "services/platform/dos/dos_programs.h"

#include <string>

#include "services/platform/dos/dos_calls.h"

namespace trund::dos {

namespace {

std::uint32_t address(const void* data) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data)); }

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

// Load and execute comes with the archive step on DOS; until then every
// request is refused as a function this build does not have.
platform::Answer<platform::ChildEnd> DosPrograms::execute(const platform::ExecRequest&) {
  return platform::DosError{platform::dos_error::invalid_function};
}

}  // namespace trund::dos
