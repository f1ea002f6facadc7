#include "command/program_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host_tree.h"

namespace trund::interpreter {
namespace {

TEST(ProgramSearch, DirectoriesComeInOrderEachWhereItFirstComes) {
  using Directories = std::vector<std::string>;
  EXPECT_EQ(search_directories("/w", "/a:/b::/a:rel:/b", "/own"), (Directories{"/w", "/a", "/b", "/w/rel", "/own"}));
  EXPECT_EQ(search_directories("/w", "/w:/a", "/a"), (Directories{"/w", "/a"}));
  EXPECT_EQ(search_directories("/w", std::nullopt, "/own"), (Directories{"/w", "/own"}));
}

// A directory reached again under another name is passed over, and only
// that one: the directories after it are still searched, and the program
// is found under the name by which its directory came first.
TEST(ProgramSearch, ADirectoryUnderASecondNameIsPassedOverOnly) {
  const testing::HostTree tree;
  tree.directory("bin");
  tree.directory("usr");
  std::filesystem::create_directory_symlink(tree.path("bin"), tree.path("usr/bin"));
  tree.file("bin/tool", "#!/bin/sh\n");
  tree.file("other/prog", "#!/bin/sh\n");
  tree.file("empty/.keep", "");
  for (const char* program : {"bin/tool", "other/prog"}) ::chmod(tree.path(program).c_str(), 0755);
  struct Case {
    const char* program;
    std::vector<std::string> directories;
    std::optional<std::string> found;
  };
  const std::vector<Case> cases = {
      {"prog", {tree.path("usr/bin"), tree.path("bin"), tree.path("empty"), tree.path("other")},
       tree.path("other/prog")},
      {"tool", {tree.path("usr/bin"), tree.path("bin")}, tree.path("usr/bin/tool")},
      {"tool", {tree.path("empty"), tree.path("bin"), tree.path("usr/bin")}, tree.path("bin/tool")},
      {"none", {tree.path("bin"), tree.path("usr/bin"), tree.path("missing")}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_program(c.program, c.directories), c.found) << c.program;
}

}  // namespace
}  // namespace trund::interpreter
