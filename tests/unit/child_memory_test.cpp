// A child that frees or cuts the program's memory block, on the simulated
// PC, on the cases that the DOSBox tests check too: the run ends with the
// fatal report of 9804h before anything else runs, and the watched file
// stays.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "check/main_sequence.h"
#include "saved_text_space.h"
#include "services/runtime.h"
#include "sim/simulated_pc.h"

namespace trund {
namespace {

struct ChildMemoryCase {
  std::string words;
  std::string owner;
  std::string outcome;
};

std::vector<ChildMemoryCase> cases() {
  std::ifstream file(TRUND_CASES_DIR "/child_memory.txt");
  std::vector<ChildMemoryCase> read;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("#")) continue;
    std::istringstream fields(line);
    ChildMemoryCase c;
    std::getline(fields, c.words, '\t');
    std::getline(fields, c.owner, '\t');
    std::getline(fields, c.outcome, '\t');
    read.push_back(c);
  }
  return read;
}

// The double's words carried out on the simulated PC's memory arena.
sim::ScriptedRun archiver(sim::SimulatedPc& pc, const std::string& words) {
  sim::ScriptedRun run;
  std::istringstream each(words);
  std::vector<std::string> steps;
  for (std::string word; each >> word;) {
    steps.push_back(word);
    if (word == "TAIL" || word.starts_with("HOLD=")) run.stays_resident = true;
  }
  run.child = [&pc, steps] {
    pc.files.add_file("D:\\060905.ZIP", "PK");
    for (const std::string& word : steps) {
      if (word == "FREE") pc.process.child_frees_block();
      if (word.starts_with("CUT=")) pc.process.child_cuts_block(static_cast<std::uint16_t>(std::stoi(word.substr(4))));
      if (word == "TAIL" || word.starts_with("HOLD=")) pc.process.child_takes_largest_free_block();
    }
  };
  return run;
}

std::string owner_of(const sim::SimProcess& process) {
  if (process.block_owner == sim::SimProcess::program_psp) return "the program";
  return process.block_owner == 0 ? "none" : "another program";
}

TEST(ChildMemoryTest, ABlockAChildFreedOrCutEndsTheRunBeforeDel) {
  const std::vector<ChildMemoryCase> table = cases();
  ASSERT_FALSE(table.empty());
  for (const ChildMemoryCase& c : table) {
    SCOPED_TRACE(c.words);
    testing::SavedTextSpace saved_text_space;
    sim::SimulatedPc pc;
    pc.files.add_file("C:\\TRUND.CFG", "5\r\nC:\\CALLS.LOG\r\nD:\\\r\n");
    pc.files.add_file("C:\\CALLS.LOG", "more than five bytes");
    pc.programs.script.push_back(archiver(pc, c.words == "-" ? "" : c.words));
    std::optional<std::uint8_t> status;
    try {
      Runtime(pc.machine).run(check::main_sequence);
    } catch (const sim::SimulatedExit& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(owner_of(pc.process), c.owner);
    ASSERT_FALSE(pc.programs.requested.empty());
    if (c.outcome == "archived and deleted") {
      ASSERT_EQ(pc.programs.requested.size(), 2u);
      EXPECT_EQ(pc.programs.requested[1].tail_text(), "/C del C:\\CALLS.LOG");
      EXPECT_EQ(pc.process.written(), "");
      continue;
    }
    // A start-up failure: its message between two line ends, no prompt.
    EXPECT_EQ(pc.programs.requested.size(), 1u);
    EXPECT_EQ(pc.process.written(), "\r\n" + c.outcome + "\r\n");
    EXPECT_EQ(pc.process.key_waits, 0);
    // The end put back what start-up took over.
    EXPECT_EQ(pc.process.interrupt_vector(0x24), 0xF000'0024u);
    EXPECT_TRUE(pc.process.ctrl_break);
  }
}

}  // namespace
}  // namespace trund
