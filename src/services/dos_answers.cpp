#include "services/dos_answers.h"

namespace trund {

namespace {

constexpr std::uint8_t ah_not_a_disk_transfer = 0x80;
constexpr std::uint16_t attribute_low_bit_7 = 0x0080;

struct CriticalRow {
  std::uint8_t code;
  ErrorNumber disk;
  ErrorNumber character_device;
};

constexpr CriticalRow critical_rows[] = {
    {0, error::permission_denied, error::permission_denied},          // write-protected
    {1, error::device_unavailable, error::device_unavailable},        // no such unit
    {2, error::disk_not_ready, error::device_timeout},                // not ready
    {7, error::disk_media_error, error::device_io_error},             // media type not recognised
    {9, error::out_of_paper, error::out_of_paper},                    // printer out of paper
    {10, error::device_fault, error::device_fault},                   // write fault
};

}  // namespace

bool critical_error_on_character_device(platform::CriticalError error) {
  return (error.ah & ah_not_a_disk_transfer) != 0 && (error.device_attribute & attribute_low_bit_7) == 0;
}

ErrorNumber critical_error_number(platform::CriticalError error, bool sharing) {
  if (sharing) return error::permission_denied;
  const bool character_device = critical_error_on_character_device(error);
  for (const CriticalRow& row : critical_rows) {
    if (row.code == error.code()) return character_device ? row.character_device : row.disk;
  }
  return error::device_io_error;
}

bool sharing_violation(platform::Files& files, platform::Process& process) {
  if (process.version().major < 3) return false;
  const std::uint16_t extended = files.extended_error();
  return extended == platform::dos_error::sharing_violation || extended == platform::dos_error::lock_violation;
}

ErrorNumber handle_critical_error(platform::Files& files, platform::Process& process,
                                  platform::CriticalError error) {
  const bool sharing = sharing_violation(files, process);
  if (error.code() == platform::critical_code::write_protected) {
    // Any answer to the reset, a critical error included, is ignored.
    files.reset_disks();
  }
  return critical_error_number(error, sharing);
}

ErrorNumber open_error_number(platform::Files& files, platform::Process& process, platform::DosError error) {
  if (error.code == platform::dos_error::path_not_found) return error::path_not_found;
  if (error.code == platform::dos_error::access_denied) {
    return sharing_violation(files, process) ? error::permission_denied : error::path_file_access_error;
  }
  return error::file_not_found;
}

ErrorNumber read_or_close_error_number(platform::Files& files, platform::Process& process, bool character_device) {
  if (character_device) return error::device_io_error;
  return sharing_violation(files, process) ? error::permission_denied : error::path_file_access_error;
}

}  // namespace trund
