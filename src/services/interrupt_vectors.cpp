#include "services/interrupt_vectors.h"

namespace trund::vectors {

namespace {

// The program's handlers stand at fixed places in its code segment, so
// the vectors read the same from run to run.
constexpr std::uint32_t code_segment = 0x1000;
constexpr std::uint32_t first_handler_offset = 0x0200;
constexpr std::uint32_t handler_size = 0x20;

// Where the system's value of a noted vector is kept.
std::size_t noted_index(std::uint8_t number) {
  std::size_t index = 0;
  while (noted[index] != number) ++index;
  return index;
}

void install_own_handlers(platform::Process& process) {
  for (const std::uint8_t number : own) process.set_interrupt_vector(number, own_handler(number));
}

}  // namespace

std::uint32_t own_handler(std::uint8_t number) {
  return code_segment << 16 | (first_handler_offset + number * handler_size);
}

void take_over(platform::Process& process, SystemSettings& settings) {
  for (std::size_t i = 0; i < noted.size(); ++i) settings.system_vectors[i] = process.interrupt_vector(noted[i]);
  settings.vectors_noted = true;
  install_own_handlers(process);
  process.set_interrupt_vector(kept_keyboard, process.interrupt_vector(keyboard));
  process.set_interrupt_vector(kept_timer, process.interrupt_vector(timer));
  settings.kept_user_tick = process.interrupt_vector(user_tick);
}

void give_to_child(platform::Process& process, const SystemSettings& settings) {
  for (const std::uint8_t number : own) {
    process.set_interrupt_vector(number, settings.system_vectors[noted_index(number)]);
  }
  process.set_interrupt_vector(keyboard, process.interrupt_vector(kept_keyboard));
  process.set_interrupt_vector(timer, process.interrupt_vector(kept_timer));
  process.set_interrupt_vector(user_tick, settings.kept_user_tick);
  process.set_interrupt_vector(kept_keyboard, settings.system_vectors[noted_index(kept_keyboard)]);
  process.set_interrupt_vector(kept_timer, settings.system_vectors[noted_index(kept_timer)]);
}

void take_back_from_child(platform::Process& process, const SystemSettings& settings) {
  install_own_handlers(process);
  // A child that stayed resident may have hooked the keyboard and the
  // timer; its handlers are the system's from now on.
  process.set_interrupt_vector(kept_keyboard, process.interrupt_vector(keyboard));
  process.set_interrupt_vector(kept_timer, process.interrupt_vector(timer));
  // The user tick is not carried over: while the program runs its vector
  // holds the system's handler noted at start, and so does every later
  // child's.
  process.set_interrupt_vector(user_tick, settings.kept_user_tick);
}

void put_back(platform::Process& process, const SystemSettings& settings) {
  if (!settings.vectors_noted) return;
  for (std::size_t i = 0; i < noted.size(); ++i) process.set_interrupt_vector(noted[i], settings.system_vectors[i]);
}

}  // namespace trund::vectors
