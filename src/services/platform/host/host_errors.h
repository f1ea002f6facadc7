// What a failed host call means in DOS terms.
#pragma once

#include <variant>

#include "services/platform/platform.h"

namespace trund::host {

using Refusal = std::variant<platform::DosError, platform::CriticalError>;

// The DOS answer for a host errno: ESPIPE and EINVAL invalid function,
// ENOENT file not found, ENOTDIR,
// ENAMETOOLONG and ELOOP path not found, EACCES, EPERM, EISDIR and EBADF
// access denied, EMFILE and ENFILE no handle left, ENOMEDIUM, ENXIO and
// ENODEV the critical error "not ready", EIO the critical error "read
// fault", anything else general failure. character_device tells the kind
// of unit of a critical error, which the registers then report.
Refusal refusal_for(int host_error, bool character_device);

template <typename T>
platform::Answer<T> refused(const Refusal& refusal) {
  return std::visit([](auto answer) -> platform::Answer<T> { return answer; }, refusal);
}

}  // namespace trund::host
