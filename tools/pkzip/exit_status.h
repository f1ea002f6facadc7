// The archiver's exit statuses.
#pragma once

namespace trund::pkzip::exit_status {
inline constexpr int every_file_added = 0;
inline constexpr int a_file_not_added = 1;  // missing, unreadable or changed
inline constexpr int bad_command_line = 2;
inline constexpr int archive_not_written = 3;  // its directory, rights, disk
}  // namespace trund::pkzip::exit_status
