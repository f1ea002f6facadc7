// Running a child program on the host (functions 29h and 4B00h).
//
// The interpreter path of an exec request is a DOS path, found on the host
// through the drive map: "C:\TOOLS\COMMAND", or with the default map
// "/usr/lib/x/command". A path without a drive is on the current drive; one
// that does not begin with "\" or "/" lies below that drive's current
// directory. The default path "\COMMAND.COM" (no COMSPEC) is the bundled
// stand-in interpreter beside the executable, ../libexec/trund/command.
// The child gets one argument, the tail's text ("/C " and the command).
#pragma once

#include <functional>
#include <string>

#include "services/platform/host/drive_map.h"
#include "services/platform/platform.h"

namespace trund::host {

class HostPrograms final : public platform::Programs {
 public:
  // before_child hands the terminal to the child, after_child takes it
  // back; both run only around a child that is to be started. drives is
  // kept by reference (the files' own map), so it outlives the programs.
  HostPrograms(const DriveMap& drives, std::function<void()> before_child, std::function<void()> after_child);

  platform::ParsedFileName parse_file_name(std::string_view text, std::uint8_t mode) override;
  platform::Answer<platform::ChildEnd> execute(const platform::ExecRequest& request) override;
  // The bundled interpreter's del rotates: it removes only the head that
  // the bundled archiver recorded.
  bool delete_keeps_what_was_not_archived() const override { return true; }

 private:
  platform::Answer<std::string> interpreter_on_host(const std::string& dos_path) const;

  const DriveMap& drives_;
  std::function<void()> before_child_;
  std::function<void()> after_child_;
};

}  // namespace trund::host
