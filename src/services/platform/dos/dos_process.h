// The process: version, environment, Ctrl-Break setting, interrupt
// vectors, memory, the coprocessor, character output, key wait and exit,
// through INT 21h, INT 11h and the PSP.
#pragma once

#include "services/platform/platform.h"

namespace trund::dos {

class DosProcess final : public platform::Process {
 public:
  platform::DosVersion version() override;
  void visit_environment(platform::EnvironmentVisitor& visitor) override;
  bool ctrl_break_checking() override;
  void set_ctrl_break_checking(bool on) override;
  std::uint32_t interrupt_vector(std::uint8_t number) override;
  void set_interrupt_vector(std::uint8_t number, std::uint32_t address) override;
  std::uint16_t memory_block_paragraphs() override;
  std::uint16_t memory_block_owner() override;
  std::uint16_t program_segment() override;
  std::uint16_t data_and_stack_paragraphs() override;
  platform::ResizeAnswer resize_memory(std::uint16_t paragraphs) override;
  std::optional<std::size_t> heap_free_bytes() override;
  bool coprocessor_reported() override;
  bool coprocessor_presence_test() override;
  std::uint32_t free_stack_bytes() override;
  void write_character(std::uint8_t byte) override;
  void discard_keys_then_wait() override;
  [[noreturn]] void exit(std::uint8_t status) override;
  [[noreturn]] void terminate_without_status() override;
};

}  // namespace trund::dos
