// pkzip: adds files to a ZIP archive, "pkzip -a ARCHIVE FILE...", with DOS
// names resolved as trund resolves them.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/dos_name.h"
#include "common/watched_file_lock.h"
#include "common/error_line.h"
#include "pkzip/add_file.h"
#include "pkzip/archive_name.h"
#include "pkzip/command_line.h"
#include "pkzip/exit_status.h"
#include "pkzip/interrupt_cleanup.h"

namespace {

using namespace trund;
using namespace trund::pkzip;

void complain(const std::string& message) { stand_in::tell_error("pkzip", message); }

// The host path of the archive, or a complaint already made.
std::optional<std::string> archive_path(const std::string& name, std::string& shown) {
  // The name is completed twice, first as typed and then with its extension, since a name that
  // passes the first time can be refused once .ZIP is on its end.
  const auto full_name = stand_in::full_dos_name(name);
  if (const auto* refusal = std::get_if<stand_in::NameRefusal>(&full_name)) {
    complain(name + ": cannot write: " + refusal->reason);
    return std::nullopt;
  }
  // The name as completed obeys the full-name rules too: "D:\ARC\"
  // would be "D:\ARC\.ZIP", refused like that name.
  const auto completed = stand_in::full_dos_name(with_zip_extension(std::get<std::string>(full_name)));
  if (const auto* refusal = std::get_if<stand_in::NameRefusal>(&completed)) {
    complain(name + ": cannot write: " + refusal->reason);
    return std::nullopt;
  }
  // Set before the location is looked up, so that the complaints below and add_file show the
  // completed name rather than the typed one.
  shown = std::get<std::string>(completed);
  const auto location = stand_in::locate_full_name(shown);
  if (const auto* refusal = std::get_if<stand_in::NameRefusal>(&location)) {
    complain(shown + ": cannot write: " + refusal->reason);
    return std::nullopt;
  }
  const auto& found = std::get<host::HostLocation>(location);
  // A missing archive is let through, unlike a missing file in file_to_add, because adding to it
  // creates it.
  if (found.kind == host::HostLocation::Kind::device) {
    complain(shown + ": cannot write: a device is not an archive");
    return std::nullopt;
  }
  return found.path;
}

// What to add for one file name, or a complaint already made.
std::optional<FileToAdd> file_to_add(const std::string& name) {
  const auto resolved = stand_in::resolve_dos_name(name);
  if (const auto* refusal = std::get_if<stand_in::NameRefusal>(&resolved)) {
    complain(name + ": " + refusal->reason);
    return std::nullopt;
  }
  const auto& found = std::get<stand_in::ResolvedName>(resolved);
  if (found.location.kind == host::HostLocation::Kind::missing) {
    complain(found.full_name + ": File not found");
    return std::nullopt;
  }
  if (found.location.kind == host::HostLocation::Kind::device) {
    complain(found.full_name + ": a device is not a file");
    return std::nullopt;
  }
  // last_component answers a view into resolved, which ends with this function, so its text is
  // copied. C:\DOCS\A.TXT gives A.TXT.
  return FileToAdd{found.location.path, std::string(last_component(found.full_name)), found.full_name,
                   stand_in::path_below_drive(found)};
}

// Makes a separate add_file call for each file, so one that cannot be added does not stop the
// rest. With three files and the second missing, the third is still tried and the status is 1.
int add_files(const AddRequest& request, stand_in::LeftLocks& left_locks) {
  std::string archive_shown;
  const auto archive = archive_path(request.archive, archive_shown);
  // Refused before a file is looked at, since without an archive path there is nowhere to add it.
  if (!archive) return exit_status::archive_not_written;
  Progress progress(stdout, ::isatty(STDOUT_FILENO) == 1);
  const DeflateSettings settings = default_deflate_settings();
  int status = exit_status::every_file_added;
  for (const auto& name : request.files) {
    const auto file = file_to_add(name);
    if (!file) {
      status = exit_status::a_file_not_added;
      continue;
    }
    const AddOutcome outcome = add_file(*archive, archive_shown, *file, settings, progress, left_locks);
    if (outcome.kind == AddOutcome::Kind::added) continue;
    complain(outcome.message);
    // Ends the loop, because the remaining files would go to the same archive. This status
    // replaces a_file_not_added from an earlier file.
    if (outcome.kind == AddOutcome::Kind::archive_not_written) return exit_status::archive_not_written;
    status = exit_status::a_file_not_added;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first, so that the handlers are in place before a temporary file or a progress line can
  // exist.
  clean_up_on_ending_signals();
  // With argc 0, min gives 0 and the range is empty; argv + 1 would lie past its end. The parser
  // then answers that there is nothing to do.
  const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
  const auto parsed = parse_command_line(words);
  if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
    complain(error->message);
    complain(usage_line);
    return exit_status::bad_command_line;
  }
  // Lives here rather than in add_files, so that the locks left by files already added reach the
  // hand-over even when a later file or the archive fails.
  stand_in::LeftLocks left_locks;
  const int status = add_files(std::get<AddRequest>(parsed), left_locks);
  // The locks of the files added stay held until del takes them.
  left_locks.hand_to_keeper();
  return status;
}
