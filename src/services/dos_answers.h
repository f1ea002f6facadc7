// What the DOS answers to the file calls mean as error numbers: the
// tables for a refused open, read and close, and the critical-error table.
#pragma once

#include <cstdint>

#include "services/failure.h"
#include "services/platform/platform.h"

namespace trund {

// Whether the character-device column of the critical-error table
// applies: bit 7 of AH set, and bit 7 of the low byte of the device
// attribute clear. Every other error counts as a disk's.
bool critical_error_on_character_device(platform::CriticalError error);

// The number for a critical error by its code and the kind of unit; a
// sharing or lock violation reported at that moment gives 70 whatever the
// code.
ErrorNumber critical_error_number(platform::CriticalError error, bool sharing_violation);

// Asks DOS about the last failure: true under DOS 3.0 or later when the
// extended error is a sharing (32) or lock (33) violation. DOS 2.x has no
// extended error and is not asked.
bool sharing_violation(platform::Files& files, platform::Process& process);

// The critical-error handler: the number for a critical error met during a
// call, reading the extended error first; for a write-protected disk
// (code 0) the disk buffers are reset before, and a critical error during
// that reset is ignored.
ErrorNumber handle_critical_error(platform::Files& files, platform::Process& process,
                                  platform::CriticalError error);

// The number for a refused open: 3 gives 76; 5 gives 70 for a sharing or
// lock violation, else 75; any other code 53.
ErrorNumber open_error_number(platform::Files& files, platform::Process& process, platform::DosError error);

// The number for a refused read or close: 57 on a character device; on a
// disk file 70 for a sharing or lock violation, else 75.
ErrorNumber read_or_close_error_number(platform::Files& files, platform::Process& process, bool character_device);

}  // namespace trund
