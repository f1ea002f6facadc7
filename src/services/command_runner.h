// Running one command line through the command interpreter, with the
// machine handed to the child for the time it runs and taken back after.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/console.h"
#include "services/platform/platform.h"
#include "services/system_settings.h"
#include "services/text.h"

namespace trund {

class CommandRunner {
 public:
  CommandRunner(platform::Process& process, platform::Programs& programs, Console& console,
                SystemSettings& settings);

  // Runs the command; answers the child's exit status. Raises 5 for a
  // command of more than 124 bytes (nothing started) or an interpreter that
  // cannot be started, 7 when memory is short.
  std::uint8_t run_command(const Text& command);

 private:
  platform::Process& process_;
  platform::Programs& programs_;
  Console& console_;
  SystemSettings& settings_;
};

// The command tail: length byte, "/C ", the command, 0Dh.
std::vector<std::uint8_t> command_tail(const Text& command);
// COMSPEC's value from the first entry that begins exactly "COMSPEC=",
// else "\COMMAND.COM".
std::string interpreter_path(const std::vector<std::string>& environment);

}  // namespace trund
