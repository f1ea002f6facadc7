// Giving the terminal back as it was found, from anywhere: the normal end,
// exit(), and the signals that end the process (SIGTERM, SIGHUP, SIGQUIT,
// SIGINT). It is kept apart from Terminal because a signal handler may use
// only what is set up before the signal arrives.
#pragma once

#include <termios.h>

namespace trund::host::terminal_restore {

// From now on, giving back means: the reset bytes (no half-written
// sequence left open, normal rendition, the whole screen of the given rows
// as the scrolling region with the cursor where it is, the cursor visible)
// and the mode found, on the terminal's descriptor. Installs the signal
// handlers (not for a signal that was ignored at start: that stays
// ignored) and the exit hook.
void arm(int terminal, const termios& found, int rows);

// Writes out what standard output keeps, then gives the terminal back now
// if it is still held; async-signal-safe.
void give_back_now();

// Gives back and removes the signal handlers, as they were before arm().
void disarm();

// The terminal's size changed since the last call (SIGWINCH).
bool size_changed();

// Gives the terminal back and ends the process as the signal would have
// without a handler (so the parent sees the signal).
[[noreturn]] void end_as_if_signalled(int signal);

}  // namespace trund::host::terminal_restore
