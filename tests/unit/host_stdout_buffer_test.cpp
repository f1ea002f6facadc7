/*
 * Checks that bytes printed to standard output come out complete and in order, whether they are
 * kept in a buffer or written at once. Scenarios replace standard output, raise signals and end
 * the process, so each runs in a forked child while the parent collects the output and the wait
 * status. An expectation failing in the child would not reach the parent, so scenarios report what
 * they observe through their exit status.
 */
#include "services/platform/host/stdout_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "services/platform/host/drive_map.h"
#include "services/platform/host/host_files.h"
#include "services/platform/host/host_process.h"

namespace trund::host {
namespace {

enum class Buffering { buffered, unbuffered };

struct ChildEnd {
  std::string output;  // what reached its standard output
  // As waitpid gives it, so it has to be taken apart with WIFEXITED, WIFSIGNALED and the like.
  int wait_status;
};

// Runs scenario in a child process whose standard output is given (a new
// file when none), in the buffering asked for. A scenario that returns
// ends the child with _exit, which writes out nothing it kept.
ChildEnd run_in_child(Buffering buffering, const std::function<void()>& scenario, int output = -1) {
  char name[] = "/tmp/trund-stdout-XXXXXX";
  const int file = mkstemp(name);
  // The file lives on through its descriptor and vanishes with the last one, even if the child
  // crashes.
  unlink(name);
  const pid_t child = fork();
  if (child == 0) {
    dup2(output >= 0 ? output : file, STDOUT_FILENO);
    // Set or cleared explicitly, and before the scenario prints, so a value inherited from the
    // caller's environment has no influence.
    if (buffering == Buffering::unbuffered) {
      setenv("TRUND_UNBUFFERED", "1", 1);
    } else {
      unsetenv("TRUND_UNBUFFERED");
    }
    scenario();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  struct stat info {};
  fstat(file, &info);
  std::string got(static_cast<std::size_t>(info.st_size), '\0');
  // The child's writes moved the file offset both processes share; reading from position 0
  // explicitly does not depend on it.
  const ssize_t size = pread(file, got.data(), got.size(), 0);
  close(file);
  got.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return {got, status};
}

// The span borrows the text without copying it, so the text must outlive its use.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void put(std::string_view text) { stdout_buffer::put(bytes_of(text)); }

// How many bytes standard output (a file) holds now.
int written_so_far() {
  struct stat info {};
  fstat(STDOUT_FILENO, &info);
  return static_cast<int>(info.st_size);
}

class HostStdout : public ::testing::TestWithParam<Buffering> {};

INSTANTIATE_TEST_SUITE_P(BothWays, HostStdout, ::testing::Values(Buffering::buffered, Buffering::unbuffered));

// No flush is called here: process.exit itself has to bring out the bytes still kept.
TEST_P(HostStdout, HandleOneAndCharacterOutputKeepTheirOrderAndAreOutAtTheEnd) {
  const ChildEnd end = run_in_child(GetParam(), [] {
    HostFiles files(DriveMap("C=/", "/"));
    HostProcess process([] {}, [] {});
    files.write(platform::standard_output, bytes_of("\r\nab"));
    process.write_character('c');
    files.write(platform::standard_output, bytes_of("d"));
    process.exit(3);
  });
  EXPECT_EQ(end.output, "\r\nabcd");
  ASSERT_TRUE(WIFEXITED(end.wait_status));
  EXPECT_EQ(WEXITSTATUS(end.wait_status), 3);
}

// The exit status carries the file size before the flush: 0 if the four bytes of "kept" were held
// back, 4 if they were already written.
TEST_P(HostStdout, KeptBytesWaitForAFlushOnlyWhenBuffered) {
  const ChildEnd end = run_in_child(GetParam(), [] {
    put("kept");
    const int before_flush = written_so_far();
    stdout_buffer::flush();
    _exit(before_flush);
  });
  EXPECT_EQ(end.output, "kept");
  ASSERT_TRUE(WIFEXITED(end.wait_status));
  EXPECT_EQ(WEXITSTATUS(end.wait_status), GetParam() == Buffering::buffered ? 0 : 4);
}

TEST_P(HostStdout, MoreThanTheBufferHoldsGoesOutWholeAndInOrder) {
  std::string long_text;
  // Consecutive numbers make lost or swapped pieces visible. The text comes to exactly 10,000
  // bytes, put as 3,000 and then 7,000.
  for (int i = 0; long_text.size() < 10000; ++i) long_text += std::to_string(i) + ",";
  const ChildEnd end = run_in_child(GetParam(), [&long_text] {
    put(long_text.substr(0, 3000));
    put(long_text.substr(3000));
    stdout_buffer::flush();
  });
  EXPECT_EQ(end.output, long_text);
}

// A signal that comes while bytes are kept ends the process once they are
// out, never with them lost; unbuffered, nothing is kept when it comes.
TEST_P(HostStdout, ASignalEndsTheProcessOnlyWithEveryPrintedByteOut) {
  const ChildEnd end = run_in_child(GetParam(), [] {
    put("before ");
    kill(getpid(), SIGTERM);
    put("after");
    stdout_buffer::flush();
  });
  ASSERT_TRUE(WIFSIGNALED(end.wait_status));
  EXPECT_EQ(WTERMSIG(end.wait_status), SIGTERM);
  EXPECT_EQ(end.output, GetParam() == Buffering::buffered ? "before after" : "before ");
}

TEST_P(HostStdout, AClosedPipeOrAFullDeviceLosesTheBytesAndNothingElse) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // Closed before the fork, or the child would inherit a reader and its write would succeed.
  close(pipe_ends[0]);
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  for (const int output : {pipe_ends[1], full}) {
    const ChildEnd end = run_in_child(GetParam(), [] {
      put("lost");
      stdout_buffer::flush();
      sigset_t pending{};
      // Taken between the two writes: a SIGPIPE held back but left pending would strike once
      // unblocked. The second write shows that output can go on after a failed one.
      sigpending(&pending);
      put("lost too");
      stdout_buffer::flush();
      _exit(sigismember(&pending, SIGPIPE) == 1 ? 1 : 7);
    }, output);
    ASSERT_TRUE(WIFEXITED(end.wait_status)) << "ended by signal " << WTERMSIG(end.wait_status);
    EXPECT_EQ(WEXITSTATUS(end.wait_status), 7) << "no SIGPIPE left pending";
  }
  close(pipe_ends[1]);
  close(full);
}

}  // namespace
}  // namespace trund::host
