// The simulated PC's process services: a settable DOS version, environment
// and memory, recorded Ctrl-Break setting, vectors and character output.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/platform/platform.h"

namespace trund::sim {

// Thrown where the simulated program ends (function 4Ch or INT 20h), so a
// test sees the end and its status instead of the process exiting.
struct SimulatedExit {
  std::optional<std::uint8_t> status;  // none after INT 20h
};

class SimProcess final : public platform::Process {
 public:
  platform::DosVersion dos_version{5, 0};
  std::vector<std::string> environment_entries;
  bool ctrl_break = true;
  std::vector<bool> ctrl_break_settings;  // every value set, in order
  std::map<std::uint8_t, std::uint32_t> vectors;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> vector_writes;
  std::uint16_t block_paragraphs = 0x9000;
  std::uint16_t needed_paragraphs = 0x1000;
  std::uint16_t free_paragraphs = 0x0800;  // what DOS could add to the block
  std::deque<platform::ResizeAnswer> scripted_resizes;  // answered before the model
  // The block's owner word: the program's PSP until a child frees the
  // block (0) or resizes it (DOS makes the caller the owner).
  static constexpr std::uint16_t program_psp = 0x0192;
  static constexpr std::uint16_t child_psp = 0x0900;
  std::uint16_t block_owner = program_psp;
  std::uint16_t child_held_paragraphs = 0;  // free memory the child took
  std::vector<std::uint16_t> resize_requests;
  bool coprocessor = false;
  bool coprocessor_answers = true;
  std::uint32_t stack_bytes = 0x4000;
  std::deque<std::uint32_t> scripted_stack_bytes;  // answered before stack_bytes
  std::vector<std::uint8_t> characters;  // written by function 06h
  int key_waits = 0;
  std::deque<std::uint8_t> keys_for_wait;  // keys the 0Ch wait can take

  platform::DosVersion version() override { return dos_version; }
  void visit_environment(platform::EnvironmentVisitor& visitor) override {
    for (const std::string& entry : environment_entries) {
      if (!visitor.take(entry)) return;
    }
  }
  bool ctrl_break_checking() override { return ctrl_break; }
  void set_ctrl_break_checking(bool on) override;
  std::uint32_t interrupt_vector(std::uint8_t number) override;
  void set_interrupt_vector(std::uint8_t number, std::uint32_t address) override;
  std::uint16_t memory_block_paragraphs() override { return block_paragraphs; }
  std::uint16_t memory_block_owner() override { return block_owner; }
  std::uint16_t program_segment() override { return program_psp; }
  std::uint16_t data_and_stack_paragraphs() override { return needed_paragraphs; }
  platform::ResizeAnswer resize_memory(std::uint16_t paragraphs) override;
  bool coprocessor_reported() override { return coprocessor; }
  bool coprocessor_presence_test() override { return coprocessor_answers; }
  std::uint32_t free_stack_bytes() override;
  void write_character(std::uint8_t byte) override { characters.push_back(byte); }
  void discard_keys_then_wait() override;
  [[noreturn]] void exit(std::uint8_t status) override { throw SimulatedExit{status}; }
  [[noreturn]] void terminate_without_status() override { throw SimulatedExit{std::nullopt}; }

  // What a running child does to the program's block (through the
  // interpreter, the block of its parent's parent), as DOSBox's DOS
  // answers it.
  void child_frees_block();                 // 49h
  void child_cuts_block(std::uint16_t by);  // 4Ah smaller: the tail is free
  // 48h for the largest free block: the program's block when it is free
  // (the child holds the rest of memory), else the free memory after it.
  void child_takes_largest_free_block();
  // 4Ch frees every block the child owns, 31h keeps them; DOS joins a free
  // block of the program's with the free memory after it.
  void child_ends(bool stays_resident);

  std::string written() const { return std::string(characters.begin(), characters.end()); }
};

}  // namespace trund::sim
