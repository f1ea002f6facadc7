// The services that the program's logic calls.
#pragma once

#include "services/command_runner.h"
#include "services/console.h"
#include "services/failure_state.h"
#include "services/file_input.h"
#include "services/platform/platform.h"

namespace trund {

struct Services {
  FailureState& failures;
  FileInput& files;
  Console& console;
  CommandRunner& commands;
  platform::Clock& clock;
};

}  // namespace trund
