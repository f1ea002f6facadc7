// The interrupt vectors that the program takes over, gives to a child
// program for the time it runs, and puts back at the end.
//
// The program has handlers of its own for the critical error (24h), the
// divide error (0) and the overflow (4). It has none for the keyboard or
// the timer: it keeps the system's keyboard and timer handlers in the
// vectors EFh and F0h and the user-tick handler in the double word at
// 0000:0512h (SystemSettings::kept_user_tick), and around a child it moves
// them back where the child expects them. Floating point is done without
// an emulator, so no emulator vectors are taken.
#pragma once

#include <array>
#include <cstdint>

#include "services/platform/platform.h"
#include "services/system_settings.h"

namespace trund::vectors {

inline constexpr std::uint8_t divide_error = 0x00;
inline constexpr std::uint8_t overflow = 0x04;
inline constexpr std::uint8_t timer = 0x08;
inline constexpr std::uint8_t keyboard = 0x09;
inline constexpr std::uint8_t user_tick = 0x1C;
inline constexpr std::uint8_t critical_error = 0x24;
inline constexpr std::uint8_t kept_keyboard = 0xEF;
inline constexpr std::uint8_t kept_timer = 0xF0;

// The vectors that hold the program's own handlers while it runs.
inline constexpr std::array<std::uint8_t, 3> own = {critical_error, divide_error, overflow};

// The vectors whose system values start-up notes, in ascending order, the
// order in which the end puts them back.
inline constexpr std::array<std::uint8_t, 5> noted = {divide_error, overflow, critical_error, kept_keyboard,
                                                      kept_timer};
static_assert(noted.size() == std::tuple_size_v<decltype(SystemSettings::system_vectors)>);

// The fixed address (segment in the high word) of the program's own
// handler for one of the vectors in `own`.
std::uint32_t own_handler(std::uint8_t number);

// Start-up: notes the system's values and installs the program's handlers.
void take_over(platform::Process& process, SystemSettings& settings);
// Before a child: the system's handlers everywhere, as without the program.
void give_to_child(platform::Process& process, const SystemSettings& settings);
// After a child: the program's handlers again; what the child left in the
// keyboard and timer vectors is kept as the system's, and the user-tick
// vector gets the system's handler noted at start.
void take_back_from_child(platform::Process& process, const SystemSettings& settings);
// The end: every vector that the program took over gets its system value.
void put_back(platform::Process& process, const SystemSettings& settings);

}  // namespace trund::vectors
