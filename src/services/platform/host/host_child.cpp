#include "services/platform/host/host_child.h"

#include "services/platform/host/terminal_restore.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <climits>

extern char** environ;

namespace trund::host {

namespace {

platform::DosError cannot_start(int host_error) {
  switch (host_error) {
    case ENOENT:
      return {platform::dos_error::file_not_found};
    case ENOTDIR:
      return {platform::dos_error::path_not_found};
    case ENOMEM:
      return {platform::dos_error::not_enough_memory};
    default:
      return {platform::dos_error::access_denied};
  }
}

std::uint8_t exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return static_cast<std::uint8_t>(WEXITSTATUS(wait_status));
  const int ended_by = 128 + WTERMSIG(wait_status);
  return static_cast<std::uint8_t>(ended_by > UCHAR_MAX ? UCHAR_MAX : ended_by);
}

// The terminal's interrupt and quit keys stop the child, not the program
// that waits for it, as the system's Ctrl-Break would under DOS.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt_);
    sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~KeyboardSignalsIgnored() {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

  // Those not ignored before: the child has them at their default.
  void add_caught(sigset_t& signals) const {
    if (interrupt_.sa_handler != SIG_IGN) sigaddset(&signals, SIGINT);
    if (quit_.sa_handler != SIG_IGN) sigaddset(&signals, SIGQUIT);
  }

 private:
  struct sigaction interrupt_{};
  struct sigaction quit_{};
};

// A signal that would end the program while a child runs is passed on to
// the child; the program ends by it only once the child has ended, so
// that nothing keeps running behind it and the terminal is given back
// after the child's last output.
volatile std::sig_atomic_t running_child = 0;
volatile std::sig_atomic_t passed_on = 0;

extern "C" void pass_on(int signal) {
  passed_on = signal;
  if (running_child > 0) kill(static_cast<pid_t>(running_child), signal);
}

class EndingSignalsPassedOn {
 public:
  EndingSignalsPassedOn() {
    struct sigaction action{};
    action.sa_handler = pass_on;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < passed.size(); ++i) {
      sigaction(passed[i], nullptr, &before_[i]);
      // A signal ignored at start stays ignored, here and in the child.
      replaced_[i] = before_[i].sa_handler != SIG_IGN && sigaction(passed[i], &action, nullptr) == 0;
    }
  }
  ~EndingSignalsPassedOn() {
    for (std::size_t i = 0; i < passed.size(); ++i) {
      if (replaced_[i]) sigaction(passed[i], &before_[i], nullptr);
    }
  }
  EndingSignalsPassedOn(const EndingSignalsPassedOn&) = delete;
  EndingSignalsPassedOn& operator=(const EndingSignalsPassedOn&) = delete;

  // Those passed on: the child has them at their default.
  void add_caught(sigset_t& signals) const {
    for (std::size_t i = 0; i < passed.size(); ++i) {
      if (replaced_[i]) sigaddset(&signals, passed[i]);
    }
  }

 private:
  static constexpr std::array<int, 5> passed = {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM};
  std::array<struct sigaction, passed.size()> before_{};
  std::array<bool, passed.size()> replaced_{};
};

// The C library keeps the signals from the kernel's first real-time one
// up to SIGRTMIN for itself: sigaddset refuses them, and posix_spawn
// would leave them ignored in the child (a program started by exec has
// them at their default). They are named in the set bit by bit.
void add_kept_by_the_c_library(sigset_t& signals) {
  constexpr int first_real_time = 32;
  constexpr std::size_t bits = 8 * sizeof signals.__val[0];
  for (int signal = first_real_time; signal < SIGRTMIN; ++signal) {
    const auto bit = static_cast<std::size_t>(signal - 1);
    signals.__val[bit / bits] |= 1UL << (bit % bits);
  }
}

// How the child starts: the signals caught here are at their default in
// it (what was ignored at start stays ignored), its signal mask is ours,
// and only the standard handles reach it.
class ChildStart {
 public:
  ChildStart(const KeyboardSignalsIgnored& keyboard, const EndingSignalsPassedOn& passing) {
    posix_spawnattr_init(&attributes_);
    sigset_t to_default;
    sigemptyset(&to_default);
    keyboard.add_caught(to_default);
    passing.add_caught(to_default);
    add_kept_by_the_c_library(to_default);
    posix_spawnattr_setsigdefault(&attributes_, &to_default);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_init(&actions_);
    setup_failure_ = posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
  }
  ~ChildStart() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  ChildStart(const ChildStart&) = delete;
  ChildStart& operator=(const ChildStart&) = delete;

  // 0 with the child's number set, or the host's error when it could not
  // be started (the program's exec failing included).
  int start(pid_t& child, const char* path, char* const argv[]) const {
    if (setup_failure_ != 0) return setup_failure_;
    return posix_spawn(&child, path, &actions_, &attributes_, argv, environ);
  }

 private:
  posix_spawnattr_t attributes_{};
  posix_spawn_file_actions_t actions_{};
  int setup_failure_ = 0;
};

}  // namespace

platform::Answer<platform::ChildEnd> run_child(const std::string& host_path, const std::string& argument) {
  if (argument.find('\0') != std::string::npos || host_path.find('\0') != std::string::npos) {
    return platform::DosError{platform::dos_error::access_denied};
  }
  std::string path = host_path;
  std::string only_argument = argument;
  const std::array<char*, 3> argv{path.data(), only_argument.data(), nullptr};

  const KeyboardSignalsIgnored signals;
  passed_on = 0;
  const EndingSignalsPassedOn passing;
  const ChildStart start(signals, passing);
  pid_t child = 0;
  const int start_failure = start.start(child, path.c_str(), argv.data());
  if (start_failure != 0) {
    if (passed_on != 0) terminal_restore::end_as_if_signalled(passed_on);
    return cannot_start(start_failure);
  }
  running_child = child;
  // One that came before the child's number was known.
  if (passed_on != 0) kill(child, passed_on);

  int wait_status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(child, &wait_status, 0);
  } while (waited < 0 && errno == EINTR);
  running_child = 0;
  if (passed_on != 0) terminal_restore::end_as_if_signalled(passed_on);
  // A child whose end could not be learnt counts as failed, so nothing
  // that relies on its success follows.
  if (waited < 0) return platform::ChildEnd{UCHAR_MAX};
  return platform::ChildEnd{exit_status(wait_status)};
}

}  // namespace trund::host
