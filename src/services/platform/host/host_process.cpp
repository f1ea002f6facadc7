#include "services/platform/host/host_process.h"

#include <sys/resource.h>

#include <cstdlib>
#include <span>
#include <utility>

#include "services/platform/host/stdout_buffer.h"

extern char** environ;

namespace trund::host {

HostProcess::HostProcess(std::function<void()> wait_key, std::function<void()> before_exit)
    : wait_key_(std::move(wait_key)), before_exit_(std::move(before_exit)) {}

std::vector<std::string> HostProcess::environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::uint32_t HostProcess::interrupt_vector(std::uint8_t number) {
  const auto found = vectors_.find(number);
  // A vector nobody set holds the system's handler, named by its number.
  return found == vectors_.end() ? 0xF000'0000u | number : found->second;
}

void HostProcess::set_interrupt_vector(std::uint8_t number, std::uint32_t address) {
  vectors_[number] = address;
}

platform::ResizeAnswer HostProcess::resize_memory(std::uint16_t paragraphs) {
  if (paragraphs > available_paragraphs) return {8, available_paragraphs};
  block_paragraphs_ = paragraphs;
  return {0, paragraphs};
}

std::uint32_t HostProcess::free_stack_bytes() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT32_MAX;
  return limit.rlim_cur > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(limit.rlim_cur);
}

// Output that cannot be written is lost, as the seam has it.
void HostProcess::write_character(std::uint8_t byte) { stdout_buffer::put(std::span(&byte, 1)); }

void HostProcess::discard_keys_then_wait() {
  stdout_buffer::flush();
  wait_key_();
}

void HostProcess::exit(std::uint8_t status) {
  stdout_buffer::flush();
  before_exit_();
  std::exit(status);
}

void HostProcess::terminate_without_status() {
  stdout_buffer::flush();
  before_exit_();
  std::exit(0);
}

}  // namespace trund::host
