// The places of the program's steps, shown after " at address " in the
// fatal report: module 1 is the main sequence with its handlers, module 2
// the configuration reader, module 3 the archive step.
#pragma once

#include "services/failure.h"

namespace trund::check::steps {

inline constexpr Place close_configuration{0x0001, 0x0010};
inline constexpr Place open_target{0x0001, 0x0020};
inline constexpr Place measure_target{0x0001, 0x0024};
inline constexpr Place close_target{0x0001, 0x0028};
inline constexpr Place report{0x0001, 0x0030};
inline constexpr Place final_close{0x0001, 0x0040};
inline constexpr Place configuration_handler{0x0001, 0x0050};
inline constexpr Place configuration_handler_close{0x0001, 0x0054};
inline constexpr Place target_handler{0x0001, 0x0060};
inline constexpr Place target_handler_close{0x0001, 0x0064};
inline constexpr Place key_wait{0x0001, 0x0070};
inline constexpr Place key_wait_close{0x0001, 0x0074};

inline constexpr Place open_configuration{0x0002, 0x0010};
inline constexpr Place read_size_limit{0x0002, 0x0020};
inline constexpr Place read_target_file{0x0002, 0x0030};
inline constexpr Place read_archive_dir{0x0002, 0x0040};
inline constexpr Place complete_archive_dir{0x0002, 0x0050};

inline constexpr Place build_stamp{0x0003, 0x0010};
inline constexpr Place build_commands{0x0003, 0x0020};
inline constexpr Place echo_command{0x0003, 0x0030};
inline constexpr Place run_archiver{0x0003, 0x0040};
inline constexpr Place run_delete{0x0003, 0x0050};

}  // namespace trund::check::steps
