#include "services/platform/host/host_child.h"

#include "services/platform/host/terminal_restore.h"

#include <fcntl.h>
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
  ~KeyboardSignalsIgnored() { restore(); }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

  // Also called in the child before exec: what was caught becomes the
  // default there, what was ignored stays ignored.
  void restore() const {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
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
  ~EndingSignalsPassedOn() { restore(); }
  EndingSignalsPassedOn(const EndingSignalsPassedOn&) = delete;
  EndingSignalsPassedOn& operator=(const EndingSignalsPassedOn&) = delete;

  void restore() const {
    for (std::size_t i = 0; i < passed.size(); ++i) {
      if (replaced_[i]) sigaction(passed[i], &before_[i], nullptr);
    }
  }

 private:
  static constexpr std::array<int, 5> passed = {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM};
  std::array<struct sigaction, passed.size()> before_{};
  std::array<bool, passed.size()> replaced_{};
};

// Between fork and exec only async-signal-safe calls are made.
[[noreturn]] void become_child(const KeyboardSignalsIgnored& signals, const EndingSignalsPassedOn& passing,
                               int report, const char* path, char* const argv[]) {
  signals.restore();
  passing.restore();
  // Only the standard handles (and the report pipe, until the exec)
  // reach the program.
  close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  execve(path, argv, environ);
  const int failure = errno;
  [[maybe_unused]] const ssize_t written = write(report, &failure, sizeof failure);
  _exit(127);
}

}  // namespace

platform::Answer<platform::ChildEnd> run_child(const std::string& host_path, const std::string& argument) {
  if (argument.find('\0') != std::string::npos || host_path.find('\0') != std::string::npos) {
    return platform::DosError{platform::dos_error::access_denied};
  }
  std::array<int, 2> report{};
  if (pipe2(report.data(), O_CLOEXEC) != 0) return cannot_start(errno);

  std::string path = host_path;
  std::string only_argument = argument;
  const std::array<char*, 3> argv{path.data(), only_argument.data(), nullptr};

  const KeyboardSignalsIgnored signals;
  passed_on = 0;
  const EndingSignalsPassedOn passing;
  const pid_t child = fork();
  if (child == 0) become_child(signals, passing, report[1], path.c_str(), argv.data());
  const int fork_failure = errno;
  if (child > 0) running_child = child;
  // One that came before the child's number was known.
  if (child > 0 && passed_on != 0) kill(child, passed_on);
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    return cannot_start(fork_failure);
  }

  // The pipe closes on a successful exec with nothing written.
  int exec_failure = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &exec_failure, sizeof exec_failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);

  int wait_status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(child, &wait_status, 0);
  } while (waited < 0 && errno == EINTR);
  running_child = 0;
  if (passed_on != 0) terminal_restore::end_as_if_signalled(passed_on);
  if (got == static_cast<ssize_t>(sizeof exec_failure)) return cannot_start(exec_failure);
  // A child whose end could not be learnt counts as failed, so nothing
  // that relies on its success follows.
  if (waited < 0) return platform::ChildEnd{UCHAR_MAX};
  return platform::ChildEnd{exit_status(wait_status)};
}

}  // namespace trund::host
