/*
 * Turns a DOS name into its full form and that into a place on the host, wording a failure at
 * either step as a NameRefusal. The second step needs the result of the first, so resolving stops
 * at the first refusal. The drive map is asked for anew wherever it is needed, not handed from
 * step to step.
 */
#include "common/dos_name.h"

#include "services/failure.h"
#include "services/file_input.h"
#include "services/platform/host/drive_map.h"
#include "services/platform/host/host_files.h"
#include "services/platform/host/host_process.h"
#include "services/text.h"

namespace trund::stand_in {
namespace {

NameRefusal refusal_for(const platform::DosError& error) {
  switch (error.code) {
    case platform::dos_error::file_not_found:
      return {"File not found"};
    case platform::dos_error::path_not_found:
      return {"Path not found"};
    case platform::dos_error::access_denied:
      return {"Access denied"};
    case platform::dos_error::no_handle_left:
      return {"Too many open files"};
    default:
      return {"DOS error " + std::to_string(error.code)};
  }
}

NameRefusal refusal_for(const platform::CriticalError& error) {
  if (error.code() == platform::critical_code::not_ready) return {"Drive not ready"};
  return {"General failure"};
}

}  // namespace

std::variant<std::string, NameRefusal> full_dos_name(std::string_view name) {
  host::HostFiles files(host::DriveMap::from_environment());
  host::HostProcess process([] {}, [] {});
  FileInput input(files, process);
  const Outcome<Text> text = Text::of(name);
  // A name that cannot become a Text passes its failure on as that of the full name, so the single
  // check below covers both.
  const Outcome<Text> full_name = text ? input.full_file_name(*text) : Outcome<Text>(text.failure());
  if (!full_name) return NameRefusal{std::string(failure_message(full_name.failure().number()))};
  return std::string(full_name->bytes());
}

std::variant<host::HostLocation, NameRefusal> locate_full_name(std::string_view full_name) {
  const auto location = host::locate(host::DriveMap::from_environment(), full_name);
  if (const auto* found = std::get_if<host::HostLocation>(&location)) return *found;
  if (const auto* error = std::get_if<platform::DosError>(&location)) return refusal_for(*error);
  // Reached only when the two other outcomes are ruled out; std::get would throw on a further
  // alternative.
  return refusal_for(std::get<platform::CriticalError>(location));
}

std::variant<ResolvedName, NameRefusal> resolve_dos_name(std::string_view name) {
  const auto full_name = full_dos_name(name);
  if (const auto* refusal = std::get_if<NameRefusal>(&full_name)) return *refusal;
  const std::string& full = std::get<std::string>(full_name);
  const auto location = locate_full_name(full);
  if (const auto* refusal = std::get_if<NameRefusal>(&location)) return *refusal;
  return ResolvedName{full, std::get<host::HostLocation>(location)};
}

// The host path without the directory its drive stands for. The first byte of the full name
// selects the drive; the whole host path is returned when that drive has no directory or the path
// does not start with it.
std::string path_below_drive(const ResolvedName& name) {
  const std::string& path = name.location.path;
  const auto drive = host::DriveMap::from_environment().directory(static_cast<std::uint8_t>(name.full_name[0]));
  if (!drive || !path.starts_with(*drive)) return path;
  // For a drive at /srv/c, 7 bytes are skipped and /srv/c/LOGS/A.TXT gives LOGS/A.TXT. The drive's
  // own directory is only 6 bytes long, which the next line answers with an empty string.
  const std::size_t skip = drive->size() + (drive->ends_with('/') ? 0 : 1);
  return skip <= path.size() ? path.substr(skip) : std::string();
}

}  // namespace trund::stand_in
