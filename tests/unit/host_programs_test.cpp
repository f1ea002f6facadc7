/*
 * Checks that a command is run through an interpreter named by a DOS path, with the terminal
 * handed over around the run. The fixture writes a shell script to act as that interpreter; the
 * two callbacks given to `HostPrograms` log their calls and put up or take down a marker file that
 * the script looks for. Tests build a request, execute it, and compare the answer as text, the
 * argument the script saved and the logged calls.
 */
#include "services/platform/host/host_programs.h"

#include <gtest/gtest.h>

#include "test_values.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_tree.h"
#include "services/command_text.h"

namespace trund::host {
namespace {

namespace fs = std::filesystem;

class HostProgramsTest : public ::testing::Test {
 protected:
  // The script saves its argument first and then ends with 9 unless the marker is there. Status 4
  // therefore proves both that it ran and that it did so between the two callbacks.
  HostProgramsTest() {
    // The test interpreter notes its one argument and ends with status 4.
    interpreter = tree.file("Tools/Command", "#!/bin/sh\nprintf '%s' \"$1\" > '" + tree.path("argument") +
                                                 "'\n[ -e '" + tree.path("released") + "' ] || exit 9\nexit 4\n");
    // A file written through a stream has no execute permission, and the script could not be
    // started without it.
    fs::permissions(interpreter, fs::perms::owner_all);
    tree.directory("Tools/Folder");
  }

  // The callbacks capture the fixture, so the returned object must not outlive it.
  HostPrograms programs(const DriveMap& drives) {
    return HostPrograms(
        drives,
        [this] {
          events.push_back("before");
          tree.file("released", "");
        },
        [this] {
          events.push_back("after");
          fs::remove(tree.path("released"));
        });
  }

  // The command is given without a switch; the script receives it with "/C " in front.
  platform::ExecRequest request(const std::string& path, const std::string& command = "del X") const {
    return {path, value_of(command_tail(test_text(command))), {}, {}};
  }

  // Gives an empty string if the script has not run in this tree yet; a file from an earlier run
  // stays until the next one overwrites it.
  std::string argument() const {
    std::ifstream in(tree.path("argument"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  testing::HostTree tree;
  std::string interpreter;
  std::vector<std::string> events;
};

std::string describe(const platform::Answer<platform::ChildEnd>& answer) {
  if (const auto* end = std::get_if<platform::ChildEnd>(&answer)) return "exit " + std::to_string(end->exit_status);
  if (const auto* error = std::get_if<platform::DosError>(&answer)) return "DOS error " + std::to_string(error->code);
  return "critical error";
}

// With no drive, a leading backslash starts at the root of the current drive, and a bare name
// starts in the current directory. Without a drives setting the full host path works as it stands
// or after C:, with case still ignored.
TEST_F(HostProgramsTest, TheInterpreterIsFoundLikeADosPath) {
  const DriveMap mapped("C=" + tree.root(), tree.path("Tools"));
  const DriveMap default_map(std::nullopt, tree.root());
  struct Case {
    const DriveMap& drives;
    std::string path;
  };
  const Case cases[] = {
      {mapped, "C:\\TOOLS\\COMMAND"},
      {mapped, "c:/tools/command"},
      {mapped, "\\Tools\\Command"},
      {mapped, "COMMAND"},  // below the current directory, C:\TOOLS
      {default_map, tree.path("Tools/Command")},
      {default_map, "C:" + tree.path("tools/command")},
  };
  for (const Case& c : cases) {
    events.clear();
    HostPrograms host = programs(c.drives);
    const auto answer = host.execute(request(c.path, "pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG"));
    EXPECT_EQ(describe(answer), "exit 4") << c.path;
    EXPECT_EQ(argument(), "/C pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG") << c.path;
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after"})) << c.path;
  }
}

// A missing last component gives 2, a missing directory or drive 3, and something that is no
// program 5. NUL is turned down before the terminal is handed over, but a directory is refused
// only when started, so both callbacks run and the terminal is taken back.
TEST_F(HostProgramsTest, AnInterpreterThatCannotBeStartedGivesItsDosError) {
  const DriveMap drives("C=" + tree.root(), tree.root());
  struct Case {
    std::string path;
    std::string answer;
    bool terminal_handed_over;  // the host tried to start it
  };
  const Case cases[] = {
      {"C:\\TOOLS\\MISSING", "DOS error 2", false},
      {"C:\\NOWHERE\\COMMAND", "DOS error 3", false},
      {"Q:\\COMMAND", "DOS error 3", false},
      {"C:\\TOOLS\\NUL", "DOS error 5", false},
      {"C:\\TOOLS\\FOLDER", "DOS error 5", true},
  };
  for (const Case& c : cases) {
    events.clear();
    HostPrograms host = programs(drives);
    EXPECT_EQ(describe(host.execute(request(c.path))), c.answer) << c.path;
    EXPECT_EQ(events.size(), c.terminal_handed_over ? 2u : 0u) << c.path;
  }
}

// The tree holds no COMMAND.COM, yet the name works. Drives and working directory are set for the
// whole process so that the interpreter, a process of its own, resolves OLD.LOG to the same file.
TEST_F(HostProgramsTest, WithoutComspecTheBundledInterpreterBesideTheExecutableRuns) {
  tree.file("Old.log", "x");
  const fs::path saved = fs::current_path();
  fs::current_path(tree.root());
  ASSERT_EQ(setenv("TRUND_DRIVES", ("C=" + tree.root()).c_str(), 1), 0);
  const DriveMap drives("C=" + tree.root(), tree.root());
  HostPrograms host = programs(drives);
  const std::string nothing = describe(host.execute(request("\\COMMAND.COM", "")));
  // Not archived by this run: the interpreter's del keeps it.
  const std::string kept = describe(host.execute(request("\\COMMAND.COM", "del OLD.LOG")));
  // Both settings are undone before the fixture removes the tree, or later tests would inherit
  // them and a deleted working directory.
  unsetenv("TRUND_DRIVES");
  fs::current_path(saved);
  EXPECT_EQ(nothing, "exit 0");
  EXPECT_EQ(kept, "exit 1");
  EXPECT_TRUE(fs::exists(tree.path("Old.log")));
}

}  // namespace
}  // namespace trund::host
