#include "services/ctrl_break.h"

namespace trund::ctrl_break {

void take_over(platform::Process& process, SystemSettings& settings) {
  settings.ctrl_break_checking = process.ctrl_break_checking();
  process.set_ctrl_break_checking(false);
}

void give_back(platform::Process& process, const SystemSettings& settings) {
  process.set_ctrl_break_checking(settings.ctrl_break_checking);
}

}  // namespace trund::ctrl_break
