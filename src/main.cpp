// trund on Linux: --help and --version, else the host machine behind the
// seam, then start-up, the main sequence and the end.
#include "check/main_sequence.h"
#include "host_options.h"
#include "services/platform/host/drive_map.h"
#include "services/platform/host/host_clock.h"
#include "services/platform/host/host_display.h"
#include "services/platform/host/host_files.h"
#include "services/platform/host/host_keyboard.h"
#include "services/platform/host/host_process.h"
#include "services/platform/host/host_programs.h"
#include "services/platform/host/terminal.h"
#include "services/runtime.h"

int main(int argc, char** argv) {
  using namespace trund;
  // Comes before the terminal object exists, so printing the usage or the version does not involve
  // it.
  if (const auto status = answer_host_option(argc, argv, stdout)) return *status;
  // Declared ahead of the objects that refer to it: locals are destroyed in reverse order, so the
  // terminal outlives the callbacks, the display and the keyboard.
  host::Terminal terminal;
  host::HostFiles files(host::DriveMap::from_environment(), terminal.device());
  host::HostProcess process([&terminal] { terminal.discard_typeahead_and_wait_key(); },
                            [&terminal] { terminal.give_back(); });
  // files must be built by now, since its drives are passed on here.
  host::HostPrograms programs(files.drives(), [&terminal] { terminal.release_for_child(); },
                              [&terminal] { terminal.reclaim_after_child(); });
  host::HostClock clock;
  host::HostDisplay display(terminal);
  host::HostKeyboard keyboard(terminal);
  platform::Machine machine{files, process, programs, clock, display, keyboard};
  Runtime runtime(machine);
  // If run comes back, main ends with status 0, which C++ supplies for a main without a return.
  runtime.run(check::main_sequence);
}
