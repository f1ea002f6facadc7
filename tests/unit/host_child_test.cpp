/*
 * Runs real shell scripts through run_child and checks the answer: the child's exit status, or the
 * DOS error when it could not be started. The fixture writes each script into its own directory,
 * and the scripts leave files there that the test reads back, so a test sees both the returned
 * value and what happened inside the child. Several tests change process-wide state, such as the
 * working directory, a variable or signal actions, and put it back before the checks that could
 * leave the test early.
 */
#include "services/platform/host/host_child.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host_tree.h"
#include "test_values.h"

namespace trund::host {
namespace {

namespace fs = std::filesystem;

class HostChildTest : public ::testing::Test {
 protected:
  // A small test child: a shell script (trund itself never runs a shell);
  // $out is the test's directory.
  std::string script(const std::string& name, const std::string& body, fs::perms mode = fs::perms::owner_all) {
    // The directory is put between single quotes, so blanks in it do no harm, but it must hold no
    // single quote itself.
    const std::string path = tree.file(name, "#!/bin/sh\nout='" + tree.root() + "'\n" + body + "\n");
    fs::permissions(path, mode);
    return path;
  }

  // A file that was never written reads as an empty string, so comparing with non-empty text also
  // proves that the child wrote it.
  std::string read(const std::string& name) const {
    std::ifstream in(tree.path(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  testing::HostTree tree;
  // Initialised from tree, so it must stay declared after it.
  const fs::path dir{tree.root()};
};

platform::Answer<platform::ChildEnd> status(std::uint8_t code) { return platform::ChildEnd{code}; }

// Compares the alternatives' indexes first, so the std::get calls on b cannot throw. Two answers
// of the third kind count as different, because no test expects one.
bool same(const platform::Answer<platform::ChildEnd>& a, const platform::Answer<platform::ChildEnd>& b) {
  if (a.index() != b.index()) return false;
  if (const auto* end = std::get_if<platform::ChildEnd>(&a)) return end->exit_status == std::get<0>(b).exit_status;
  if (const auto* error = std::get_if<platform::DosError>(&a)) return error->code == std::get<1>(b).code;
  return false;
}

std::string describe(const platform::Answer<platform::ChildEnd>& answer) {
  if (const auto* end = std::get_if<platform::ChildEnd>(&answer)) return "exit " + std::to_string(end->exit_status);
  if (const auto* error = std::get_if<platform::DosError>(&answer)) return "DOS error " + std::to_string(error->code);
  return "critical error";
}

TEST_F(HostChildTest, ExitStatusComesBack) {
  EXPECT_TRUE(same(run_child(script("zero", "exit 0"), "/C x"), status(0)));
  EXPECT_TRUE(same(run_child(script("seven", "exit 7"), "/C x"), status(7)));
  // A child ended by a signal answers 128 plus the signal number: SIGTERM is 15, so 143.
  EXPECT_TRUE(same(run_child(script("killed", "kill -TERM $$"), "/C x"), status(128 + SIGTERM)));
}

TEST_F(HostChildTest, ProgramsThatCannotBeStartedGiveTheirDosError) {
  const std::string plain_file = script("plain", "exit 0");
  // No "#!" line: it must not be handed to a shell.
  const fs::path no_interpreter = dir / "no-interpreter";
  // The temporary stream closes at the end of this statement. A file still open for writing could
  // not be executed, and the case would then fail for another reason than its missing "#!" line.
  std::ofstream(no_interpreter) << "touch " << (dir / "ran").string() << "\n";
  fs::permissions(no_interpreter, fs::perms::owner_all);
  struct Case {
    std::string path;
    std::uint16_t code;
  };
  // A missing last component and a missing directory both give 2; a plain file used as a directory
  // gives 3; something that exists but cannot be executed gives 5.
  const Case cases[] = {
      {(dir / "missing").string(), 2},
      {(dir / "missing-dir" / "child").string(), 2},
      {plain_file + "/child", 3},
      {dir.string(), 5},
      {script("not-executable", "exit 0", fs::perms::owner_read | fs::perms::owner_write), 5},
      {no_interpreter.string(), 5},
  };
  for (const Case& c : cases) {
    const auto answer = run_child(c.path, "/C x");
    EXPECT_TRUE(same(answer, platform::DosError{c.code})) << c.path << ": " << describe(answer);
  }
  EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST_F(HostChildTest, TheOneArgumentArrivesByteForByte) {
  const std::string child = script("echo-args", "printf '%s' \"$#\" > \"$out/count\"; printf '%s' \"$1\" > \"$out/argument\"");
  // Blanks in a row, a tab, shell syntax, quotes, bytes from 80h on, control codes and a closing
  // blank must neither split nor change the argument.
  const std::string arguments[] = {
      "/C pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG",
      "/C a  b\tc $(touch injected) `touch injected`; touch injected & echo >x | y 'q' \"w\" *",
      std::string("/C \x80\xFF\xE9 \x01\x1F") + "~",
      "/C ",
  };
  for (const std::string& argument : arguments) {
    ASSERT_TRUE(same(run_child(child, argument), status(0)));
    EXPECT_EQ(read("count"), "1");
    EXPECT_EQ(read("argument"), argument);
  }
  EXPECT_FALSE(fs::exists(dir / "injected"));
  // The child works in the test's current directory, so a command run out of the argument would
  // leave its file here.
  EXPECT_FALSE(fs::exists(fs::current_path() / "injected"));
}

TEST_F(HostChildTest, AnArgumentWithANulByteIsNotCutShort) {
  const std::string child = script("marks", "touch " + (dir / "ran").string());
  // The length is given because the constructor from a plain literal stops at the NUL: 12
  // characters before it, the NUL and 5 after make 18. The call must fail with 5 and not run the
  // child with "/C del A.LOG".
  EXPECT_TRUE(same(run_child(child, std::string("/C del A.LOG\0B.LOG", 18)), platform::DosError{5}));
  EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST_F(HostChildTest, EnvironmentWorkingDirectoryAndOnlyTheStandardHandles) {
  const fs::path saved = fs::current_path();
  fs::current_path(dir);
  ASSERT_EQ(setenv("TRUND_CHILD_TEST", "value with blanks", 1), 0);
  // A descriptor like this one survives exec, so the child lacks it only if run_child sees to
  // that.
  const int stray = open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(stray, 0);
  const std::string child = script(
      "look", "pwd > cwd; printf '%s' \"$TRUND_CHILD_TEST\" > env; [ -e /proc/self/fd/" + std::to_string(stray) +
                  " ] && touch stray; exit 0");
  // The script writes to relative names, so its files land in dir only if the child took over the
  // working directory. It closes with "exit 0" because the test for the stray descriptor fails, as
  // hoped, when that is absent.
  const auto answer = run_child(child, "/C x");
  close(stray);
  unsetenv("TRUND_CHILD_TEST");
  fs::current_path(saved);
  ASSERT_TRUE(same(answer, status(0))) << describe(answer);
  // pwd ends its output with a newline, which is cut off; canonical resolves symbolic links in the
  // directory's path.
  EXPECT_EQ(fs::path(read("cwd").substr(0, read("cwd").size() - 1)), fs::canonical(dir));
  EXPECT_EQ(read("env"), "value with blanks");
  EXPECT_FALSE(fs::exists(dir / "stray"));
}

TEST_F(HostChildTest, KeyboardSignalsReachTheChildAloneWhileItRuns) {
  struct sigaction before{};
  sigaction(SIGINT, nullptr, &before);
  // The child interrupts its parent (this test) and then ends normally.
  const std::string child = script("interrupt", "kill -INT $PPID; kill -QUIT $PPID; sleep 0.1; exit 3");
  // $PPID is this test program, which SIGINT or SIGQUIT would end by default. Getting status 3
  // back shows that it outlived both while it waited.
  EXPECT_TRUE(same(run_child(child, "/C x"), status(3)));
  struct sigaction after{};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// Does nothing; it is there so that SIGHUP counts as caught and not as ignored or default.
extern "C" void caught_in_test(int) {}

// The signals a process ignores, from its /proc status.
std::string ignored_signals(const std::string& status) {
  // Gives the whole line without its newline, or an empty string when there is none. The caller
  // rules out the empty string, as two missing lines would compare equal.
  const auto at = status.find("SigIgn:\t");
  return at == std::string::npos ? "" : status.substr(at, status.find('\n', at) - at);
}

// What this program catches is at its default in the child, what it
// ignores stays ignored, and nothing else is: no signal is ignored in
// the child that is not here.
TEST_F(HostChildTest, TheChildIgnoresExactlyWhatTheProgramIgnoresAndNoCaughtSignal) {
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  struct sigaction catching{};
  catching.sa_handler = caught_in_test;
  struct sigaction usr1_before{};
  struct sigaction hup_before{};
  sigaction(SIGUSR1, &ignore, &usr1_before);
  sigaction(SIGHUP, &catching, &hup_before);
  // Read before run_child, while both test actions are in force and before the call can change any
  // signal action itself.
  std::ifstream own_file("/proc/self/status");
  std::stringstream own;
  own << own_file.rdbuf();
  const auto answer = run_child(script("signals", "cat /proc/$$/status > \"$out/status\""), "/C x");
  // Restored before the assertion, which would otherwise leave these actions to later tests.
  sigaction(SIGHUP, &hup_before, nullptr);
  sigaction(SIGUSR1, &usr1_before, nullptr);
  ASSERT_TRUE(same(answer, status(0))) << describe(answer);
  const std::string ignored_here = ignored_signals(own.str());
  ASSERT_NE(ignored_here, "");
  EXPECT_EQ(ignored_signals(read("status")), ignored_here);
}

TEST_F(HostChildTest, AnEndingSignalIsPassedOnAndTheChildWaitedFor) {
  // The child tells the test it runs, sends its parent SIGTERM, and when
  // the signal reaches it notes so and ends a moment later: the parent
  // must end by the signal only after that.
  const std::string child = script("passed",
                                   "trap 'echo passed > \"$out/got\"; sleep 0.2; echo ended > \"$out/end\"; exit 0' TERM\n"
                                   "kill -TERM $PPID\n"
                                   "i=0; while [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\nexit 9");
  // The signal is meant to end the caller of run_child, so that call is made in a forked process
  // and $PPID names the fork, not the test program. If the signal never comes back, the script
  // gives up after about 100 times 0.05 seconds.
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    run_child(child, "/C x");
    // _exit keeps the copy from running destructors or further tests. Getting here also fails the
    // check for an end by signal.
    _exit(0);  // not reached when the signal is passed on
  }
  int wait_status = 0;
  ASSERT_EQ(waitpid(parent, &wait_status, 0), parent);
  EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGTERM) << wait_status;
  EXPECT_EQ(read("got"), "passed\n");
  // The script writes this 0.2 seconds after "got", so a parent that died without waiting for it
  // would most likely leave the file missing.
  EXPECT_EQ(read("end"), "ended\n");
}

}  // namespace
}  // namespace trund::host
