// What a failed host call means in DOS terms.
#pragma once

#include <variant>

#include "services/platform/platform.h"

namespace trund::host {

using Refusal = std::variant<platform::DosError, platform::CriticalError>;

// DOS error codes and critical-error codes the host answers with.
namespace dos_code {
inline constexpr std::uint16_t invalid_function = 1;
inline constexpr std::uint16_t file_not_found = 2;
inline constexpr std::uint16_t path_not_found = 3;
inline constexpr std::uint16_t no_handle_left = 4;
inline constexpr std::uint16_t access_denied = 5;
inline constexpr std::uint16_t invalid_handle = 6;
inline constexpr std::uint16_t invalid_access_code = 12;
inline constexpr std::uint16_t invalid_drive = 15;
inline constexpr std::uint16_t general_failure = 31;
}  // namespace dos_code

namespace critical_code {
inline constexpr std::uint8_t not_ready = 2;
inline constexpr std::uint8_t read_fault = 11;
}  // namespace critical_code

// The extended error DOS reports after a critical error: 13h plus its code.
inline constexpr std::uint16_t critical_extended_error_base = 0x13;

// The DOS answer for a host errno: ESPIPE and EINVAL invalid function,
// ENOENT file not found, ENOTDIR,
// ENAMETOOLONG and ELOOP path not found, EACCES, EPERM, EISDIR and EBADF
// access denied, EMFILE and ENFILE no handle left, ENOMEDIUM, ENXIO and
// ENODEV the critical error "not ready", EIO the critical error "read
// fault", anything else general failure. character_device tells the kind
// of unit of a critical error.
Refusal refusal_for(int host_error, bool character_device);

template <typename T>
platform::Answer<T> refused(const Refusal& refusal) {
  return std::visit([](auto answer) -> platform::Answer<T> { return answer; }, refusal);
}

}  // namespace trund::host
