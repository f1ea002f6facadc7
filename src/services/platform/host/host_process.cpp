#include "services/platform/host/host_process.h"

#include <pthread.h>

#include <cstdlib>
#include <span>
#include <utility>

#include "services/platform/host/stdout_buffer.h"

extern char** environ;

namespace trund::host {

HostProcess::HostProcess(std::function<void()> wait_key, std::function<void()> before_exit)
    : wait_key_(std::move(wait_key)), before_exit_(std::move(before_exit)) {}

// The entries are handed as they stand in the process's own environment,
// without a copy.
void HostProcess::visit_environment(platform::EnvironmentVisitor& visitor) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!visitor.take(*entry)) return;
  }
}

std::uint32_t HostProcess::interrupt_vector(std::uint8_t number) {
  // A vector nobody set holds the system's handler, named by its number.
  return vectors_[number].value_or(0xF000'0000u | number);
}

void HostProcess::set_interrupt_vector(std::uint8_t number, std::uint32_t address) {
  vectors_[number] = address;
}

platform::ResizeAnswer HostProcess::resize_memory(std::uint16_t paragraphs) {
  if (paragraphs > available_paragraphs) return {8, available_paragraphs};
  block_paragraphs_ = paragraphs;
  return {0, paragraphs};
}

// The stack limit the program started with: the C library read it at the
// start, as the default stack size of new threads (pthread_create(3)), so
// it is had without a system call. Without a limit that default is still
// several MiB.
std::uint32_t HostProcess::free_stack_bytes() {
  pthread_attr_t defaults;
  if (pthread_getattr_default_np(&defaults) != 0) return UINT32_MAX;
  std::size_t size = 0;
  const int asked = pthread_attr_getstacksize(&defaults, &size);
  pthread_attr_destroy(&defaults);
  if (asked != 0) return UINT32_MAX;
  return size > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(size);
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
