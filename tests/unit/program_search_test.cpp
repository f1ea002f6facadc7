/*
 * Builds small directory trees on the real file system and checks which program a search by bare
 * name settles on. The directory list is made first, then walked in order, with a callback that
 * may refuse a directory by returning a reason. The later tests plug the guard for root into that
 * callback and check when the guard applies at all.
 */
#include "command/program_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host_tree.h"

namespace trund::interpreter {
namespace {

TEST(ProgramSearch, DirectoriesComeInOrderEachWhereItFirstComes) {
  using Directories = std::vector<std::string>;
  // The relative entry is resolved against /w, while the empty entry and the second /b add nothing
  // new. The last argument goes to the end unless it is already listed.
  EXPECT_EQ(search_directories("/w", "/a:/b::/a:rel:/b", "/own"), (Directories{"/w", "/a", "/b", "/w/rel", "/own"}));
  EXPECT_EQ(search_directories("/w", "/w:/a", "/a"), (Directories{"/w", "/a"}));
  EXPECT_EQ(search_directories("/w", std::nullopt, "/own"), (Directories{"/w", "/own"}));
}

// A directory without the program, reached again under another name, is
// passed over, and only that one: the directories after it are still
// searched, the program is found under the name by which its directory
// came first, and one passed over under one name is looked into again
// under another.
TEST(ProgramSearch, ADirectoryWithoutTheProgramIsNotListedAgainUnderAnotherName) {
  const testing::HostTree tree;
  tree.directory("bin");
  tree.directory("usr");
  std::filesystem::create_directory_symlink(tree.path("bin"), tree.path("usr/bin"));
  tree.file("bin/tool", "#!/bin/sh\n");
  tree.file("other/prog", "#!/bin/sh\n");
  tree.directory("empty");
  for (const char* program : {"bin/tool", "other/prog"}) ::chmod(tree.path(program).c_str(), 0755);
  const std::string linked = tree.path("usr/bin");
  struct Case {
    const char* program;
    std::vector<std::string> directories;
    bool pass_over_linked;
    std::optional<std::string> found;
  };
  // In the first case usr/bin and bin are one directory without prog, and the search must still
  // get as far as other. In the fourth, refusing the link must not rule out bin, its target.
  const std::vector<Case> cases = {
      {"prog", {linked, tree.path("bin"), tree.path("empty"), tree.path("other")}, false, tree.path("other/prog")},
      {"tool", {linked, tree.path("bin")}, false, linked + "/tool"},
      {"tool", {tree.path("empty"), tree.path("bin"), linked}, false, tree.path("bin/tool")},
      {"tool", {linked, tree.path("bin")}, true, tree.path("bin/tool")},
      {"none", {tree.path("bin"), linked, tree.path("missing")}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so that what one search learned about a directory cannot decide the
    // next.
    SearchMemory nothing_known(timespec{});
    const auto search = find_program(
        c.program, c.directories,
        [&](const std::string& directory) {
          // A returned text refuses the directory and gives the reason; nullopt lets it be
          // searched.
          return c.pass_over_linked && directory == linked ? std::optional<std::string>("passed over") : std::nullopt;
        },
        nothing_known);
    EXPECT_EQ(search.found, c.found) << c.program << (c.pass_over_linked ? ", its link passed over" : "");
  }
}

TEST(ProgramSearch, AGuardedSearchPassesOverTheWorkingDirectoryAndDirectoriesOthersCanWrite) {
  testing::HostTree tree;
  const auto program = [&](const char* relative) {
    const std::string path = tree.file(relative, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
    return path;
  };
  const std::string working = tree.directory("work");
  const std::string shared = tree.directory("shared");
  const std::string installed = tree.directory("installed");
  ::chmod(shared.c_str(), 0777);
  program("work/PKZIP");
  program("shared/pkzip");
  const std::string meant = program("installed/pkzip");
  // The working directory comes twice, the second time spelled with "/." so that comparing the
  // text of the paths would not be enough. The permitted directory is last, so the search has to
  // get past three refusals.
  const std::vector<std::string> directories{working, shared, working + "/.", installed};

  SearchMemory nothing_known(timespec{});
  const auto guarded = find_program(
      "pkzip", directories, [&](const std::string& directory) { return guarded_pass_over(directory, working, 0); },
      nothing_known);
  EXPECT_EQ(guarded.found, meant);
  ASSERT_EQ(guarded.passed_over.size(), 3u);
  // The file is PKZIP and the request pkzip: the match ignores case, and the message shows the
  // name as it is on disk.
  EXPECT_EQ(guarded.passed_over[0],
            working + "/PKZIP: a program in the working directory is not run by its name alone as root; "
                      "give its directory to run it");
  EXPECT_EQ(guarded.passed_over[1], shared + "/pkzip: the directory " + shared + " can be written by every user");
  // The 9 is the length of "/./PKZIP:", so only the path is compared here, not the reason after
  // it.
  EXPECT_EQ(guarded.passed_over[2].substr(0, working.size() + 9), working + "/./PKZIP:");

  // Uses the same memory as the guarded search: a refusal there must not keep this search from
  // taking the first directory.
  const auto plain =
      find_program("pkzip", directories, [](const std::string&) { return std::nullopt; }, nothing_known);
  EXPECT_EQ(plain.found, working + "/PKZIP");
  EXPECT_TRUE(plain.passed_over.empty());
}

TEST(ProgramSearch, GuardedForRootAndWhereOthersCanWriteTheWorkingDirectory) {
  testing::HostTree tree;
  const std::string mine = tree.directory("mine");
  const std::string shared = tree.directory("shared");
  ::chmod(shared.c_str(), 0777);
  EXPECT_TRUE(search_is_guarded(0, mine));
  // Root is guarded in every directory, so when the tests run as root another user's number is
  // needed to see the unguarded answer.
  const uid_t ordinary_user = ::geteuid() == 0 ? 1000 : ::geteuid();
  EXPECT_FALSE(search_is_guarded(ordinary_user, mine));
  EXPECT_TRUE(search_is_guarded(::geteuid(), shared));
}

}  // namespace
}  // namespace trund::interpreter
