// The host's process services. DOS reports version 5.0; the memory block,
// the Ctrl-Break setting and the interrupt vectors are kept as a DOS
// machine would keep them, so start-up and the end carry out every step,
// though nothing on the host depends on them.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include "services/platform/platform.h"

namespace trund::host {

class HostProcess final : public platform::Process {
 public:
  // wait_key: discards typed-ahead keys, then waits for one key.
  // before_exit: gives the terminal back before the process ends.
  HostProcess(std::function<void()> wait_key, std::function<void()> before_exit);

  platform::DosVersion version() override { return {5, 0}; }
  void visit_environment(platform::EnvironmentVisitor& visitor) override;
  bool ctrl_break_checking() override { return ctrl_break_; }
  void set_ctrl_break_checking(bool on) override { ctrl_break_ = on; }
  std::uint32_t interrupt_vector(std::uint8_t number) override;
  void set_interrupt_vector(std::uint8_t number, std::uint32_t address) override;
  std::uint16_t memory_block_paragraphs() override { return block_paragraphs_; }
  // No other program reaches the block here: it stays the program's.
  std::uint16_t memory_block_owner() override { return program_segment_; }
  std::uint16_t program_segment() override { return program_segment_; }
  std::uint16_t data_and_stack_paragraphs() override { return data_and_stack_paragraphs_; }
  platform::ResizeAnswer resize_memory(std::uint16_t paragraphs) override;
  bool coprocessor_reported() override { return true; }
  bool coprocessor_presence_test() override { return true; }
  std::uint32_t free_stack_bytes() override;
  void write_character(std::uint8_t byte) override;
  void discard_keys_then_wait() override;
  [[noreturn]] void exit(std::uint8_t status) override;
  [[noreturn]] void terminate_without_status() override;

 private:
  // Conventional memory below 640 KiB, less DOS itself; the program's
  // data segment with its stack takes 64 KiB of it.
  static constexpr std::uint16_t available_paragraphs = 0x9000;
  static constexpr std::uint16_t data_and_stack_paragraphs_ = 0x1000;
  // Where DOS would put the program's PSP.
  static constexpr std::uint16_t program_segment_ = 0x0100;

  std::function<void()> wait_key_;
  std::function<void()> before_exit_;
  bool ctrl_break_ = false;
  std::array<std::optional<std::uint32_t>, 256> vectors_{};  // the ones set, by number
  std::uint16_t block_paragraphs_ = available_paragraphs;
};

}  // namespace trund::host
