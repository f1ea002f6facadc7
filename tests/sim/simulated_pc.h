// The whole simulated PC: every group of the seam in memory, wired
// together as one machine.
#pragma once

#include "services/platform/platform.h"
#include "sim/sim_clock.h"
#include "sim/sim_display.h"
#include "sim/sim_files.h"
#include "sim/sim_keyboard.h"
#include "sim/sim_process.h"
#include "sim/sim_programs.h"

namespace trund::sim {

struct SimulatedPc {
  SimFiles files;
  SimProcess process;
  SimPrograms programs{process};
  SimClock clock;
  SimDisplay display;
  SimKeyboard keyboard;
  platform::Machine machine{files, process, programs, clock, display, keyboard};
};

}  // namespace trund::sim
