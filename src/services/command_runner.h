// Running one command line through the command interpreter, with the
// machine handed to the child for the time it runs and taken back after.
#pragma once

#include <cstdint>

#include "services/command_text.h"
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
  // command of more than 124 bytes (nothing is touched) or an interpreter
  // that cannot be started, 7 when memory is short to start it or to take
  // back; 9803h or 9804h when DOS's or the program's memory bookkeeping is
  // found damaged, 9804h also when the child left the block not the
  // program's or cut, or the block taken back no longer holds the texts in
  // use. Whatever it raises once the interpreter was tried, the machine
  // has been taken back, and the text store is what the block holds.
  Outcome<std::uint8_t> run_command(const Text& command);

 private:
  // The block as the program left it for the child, and the paragraphs it
  // gave back.
  struct MemoryGivenBack {
    std::uint16_t block_left;
    std::uint16_t paragraphs;
  };

  Outcome<MemoryGivenBack> hand_over();
  Outcome<> take_back(MemoryGivenBack given_back);
  Outcome<MemoryGivenBack> give_back_memory();
  Outcome<> take_back_memory(MemoryGivenBack given_back);
  Outcome<> grow_memory(std::uint16_t paragraphs_given_back);

  platform::Process& process_;
  platform::Programs& programs_;
  Console& console_;
  SystemSettings& settings_;
};

}  // namespace trund
