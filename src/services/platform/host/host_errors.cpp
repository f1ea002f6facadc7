/*
 * Sorts errno values into plain DOS errors and, for a unit that is absent or fails, critical
 * errors; refused() then turns either kind into the caller's Answer type.
 */
#include "services/platform/host/host_errors.h"

#include <cerrno>

namespace trund::host {

namespace {

// The registers DOS passes for a failing unit of that kind.
platform::CriticalError critical_error_on(std::uint8_t code, bool character_device) {
  return character_device ? platform::character_device_critical_error(code) : platform::disk_critical_error(code);
}

}  // namespace

Refusal refusal_for(int host_error, bool character_device) {
  switch (host_error) {
    // lseek sets ESPIPE on a pipe and EINVAL for a position before the start, so a move the
    // descriptor refuses ends here.
    case ESPIPE:
    case EINVAL:
      return platform::DosError{platform::dos_error::invalid_function};
    case ENOENT:
      return platform::DosError{platform::dos_error::file_not_found};
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return platform::DosError{platform::dos_error::path_not_found};
    case EACCES:
    case EPERM:
    case EISDIR:
    // Linux also gives EBADF for a read or write that the descriptor's open mode does not allow.
    case EBADF:
      return platform::DosError{platform::dos_error::access_denied};
    case EMFILE:
    case ENFILE:
      return platform::DosError{platform::dos_error::no_handle_left};
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
      // Only this case and EIO look at character_device.
      return critical_error_on(platform::critical_code::not_ready, character_device);
    case EIO:
      return critical_error_on(platform::critical_code::read_fault, character_device);
    default:
      return platform::DosError{platform::dos_error::general_failure};
  }
}

}  // namespace trund::host
