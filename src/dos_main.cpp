// trund on MS-DOS: the machine behind the seam is the PC itself, then
// start-up, the main sequence and the end.
#include "check/main_sequence.h"
#include "dos/runtime_hooks.h"
#include "services/failure.h"
#include "services/platform/dos/dos_calls.h"
#include "services/platform/dos/dos_clock.h"
#include "services/platform/dos/dos_display.h"
#include "services/platform/dos/dos_files.h"
#include "services/platform/dos/dos_keyboard.h"
#include "services/platform/dos/dos_process.h"
#include "services/platform/dos/dos_programs.h"
#include "services/runtime.h"

extern "C" int dos_main() {
  using namespace trund;
  dos::DosFiles files;
  dos::DosProcess process;
  dos::DosPrograms programs;
  dos::DosClock clock;
  dos::DosDisplay display;
  dos::DosKeyboard keyboard;
  platform::Machine machine{files, process, programs, clock, display, keyboard};
  Runtime runtime(machine);
  runtime.run(check::main_sequence);
}

// The heap is the store of text values: when it is exhausted, so is the
// store.
void dos_out_of_memory() { trund::fatal_stop(trund::error::out_of_string_space); }

// A check of the C++ library failed: the program's own data no longer holds
// together.
void dos_program_fault() { trund::fatal_stop(trund::error::string_space_corrupt); }

void dos_arithmetic_fault() { trund::fatal_stop(trund::error::overflow); }
