// The simulated PC's program execution: records every command asked for
// with a picture of the machine as the child found it, answers as scripted,
// and lets a test say what the child does to the machine while it runs.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "services/platform/platform.h"
#include "sim/sim_process.h"

namespace trund::sim {

// What the child found when it was started.
struct MachineSnapshot {
  std::array<std::uint32_t, 256> vectors;
  bool ctrl_break;
  std::uint16_t block_paragraphs;
  std::uint16_t free_paragraphs;
};

struct StartedCommand {
  platform::ExecRequest request;
  MachineSnapshot machine;

  // The tail's text: "/C " and the command, without length byte and CR.
  std::string tail_text() const;
};

struct ScriptedRun {
  platform::Answer<platform::ChildEnd> answer = platform::ChildEnd{0};
  // What the child does to the machine before it ends (run only when the
  // answer is a ChildEnd).
  std::function<void()> child;
  // Ends with function 31h: DOS keeps the blocks the child owns.
  bool stays_resident = false;
};

struct ParseCall {
  std::string text;
  std::uint8_t mode;
};

class SimPrograms final : public platform::Programs {
 public:
  explicit SimPrograms(SimProcess& process) : process_(process) {}

  std::deque<ScriptedRun> script;  // one per run; then exit status 0
  std::vector<StartedCommand> requested;  // every exec asked for, started or not
  std::vector<ParseCall> parse_calls;

  // The drives that function 29h knows: a drive letter of another gives
  // the drive byte 0.
  std::string drives = "CD";

  // Function 29h as DOSBox's DOS answers it: the drive (1 for A:), up to
  // 8 bytes of name and 3 of extension in upper case; a name longer than 8
  // bytes stops the parse after the eighth, and a backslash is part of
  // the name.
  platform::ParsedFileName parse_file_name(std::string_view text, std::uint8_t mode) override;
  platform::Answer<platform::ChildEnd> execute(const platform::ExecRequest& request) override;

 private:
  SimProcess& process_;
};

// The name field of a block, bytes 1 to 11, with its trailing blanks.
std::string block_name(const platform::FileControlBlock& block);

}  // namespace trund::sim
