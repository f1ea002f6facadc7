// Starting a host program as a child and waiting for its end.
#pragma once

#include <string>

#include "services/platform/platform.h"

namespace trund::host {

// Runs the program at host_path with exactly one argument (argv[1]), the
// process's environment, working directory and standard handles; no other
// descriptor reaches it, and no shell is involved. While the child runs,
// Ctrl-C and Ctrl-\ at the terminal reach the child alone, and SIGTERM,
// SIGHUP, SIGUSR1, SIGUSR2 or SIGALRM sent to the program is passed on to
// the child; once the child has ended, the program gives the terminal
// back and ends by that signal. Answers its
// exit status (a child ended by a signal: 128 + the signal's number), or,
// when it could not be started, the DOS error: a missing file 2, a missing
// or non-directory path component 3, no memory 8, anything else 5 (an
// argument with a NUL byte in it cannot be handed over and is 5 as well).
platform::Answer<platform::ChildEnd> run_child(const std::string& host_path, const std::string& argument);

}  // namespace trund::host
