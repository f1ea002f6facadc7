/*
 * Checks with a simulated process that take_over saves the system's Ctrl-Break flag and turns it
 * off, and that give_back restores it.
 */
#include "services/ctrl_break.h"

#include <gtest/gtest.h>

#include "sim/sim_process.h"

namespace trund {
namespace {

TEST(CtrlBreak, OffForTheProgramTheSystemsForChildrenAndTheEnd) {
  for (const bool found : {true, false}) {
    sim::SimProcess process;
    process.ctrl_break = found;
    SystemSettings settings;
    ctrl_break::take_over(process, settings);
    EXPECT_FALSE(process.ctrl_break);
    ctrl_break::give_back(process, settings);
    EXPECT_EQ(process.ctrl_break, found);
    // What a child leaves is given back from then on.
    process.ctrl_break = !found;
    // The flag is saved afresh here; keeping the first saved value would give back found instead
    // of !found.
    ctrl_break::take_over(process, settings);
    EXPECT_FALSE(process.ctrl_break);
    ctrl_break::give_back(process, settings);
    EXPECT_EQ(process.ctrl_break, !found);
  }
}

}  // namespace
}  // namespace trund
