// Directories the stand-ins work in: walked from "/" and refused where a
// user other than root and the running one could change them.
#include "common/directory_trust.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <variant>

#include "host_tree.h"

namespace trund::stand_in {
namespace {

// Serves as a foreign user's uid and, in the chown of the "group" directory, as a gid that is not
// root's.
constexpr uid_t nobody = 65534;

// What the walk answered: "" when trusted, else what it saw (or the error).
std::string walked(const std::string& path) {
  const auto opened = open_trusted_directory(path);
  if (std::holds_alternative<TrustedDirectory>(opened)) return "";
  const auto& refusal = std::get<DirectoryRefusal>(opened);
  // An error number other than 0 takes precedence; the description is used when the refusal came
  // from what the walk saw.
  return refusal.error_number != 0 ? "error " + std::to_string(refusal.error_number) : refusal.seen;
}

// Builds directories with chosen modes and owners, then walks to them. Everything above the tree's
// root must itself pass the walk, or the trusted cases would fail too.
TEST(DirectoryTrust, RefusedWhereAnotherUserCouldChangeTheWay) {
  testing::HostTree tree;
  const std::string root = tree.root();
  const bool as_root = ::geteuid() == 0;
  struct Case {
    const char* what;
    std::string path;
    std::string seen;  // "" when trusted; else the start of what is seen
  };
  // The chmod sets the exact mode, which the umask cannot reduce. A gid of -1 leaves the group as
  // it is, and lchown to another user needs root, so calls with a foreign owner stay in the root
  // branch below.
  const auto dir = [&](const char* relative, mode_t mode, uid_t owner = ::geteuid()) {
    const std::string path = tree.directory(relative);
    ::chmod(path.c_str(), mode);
    if (owner != ::geteuid() && ::lchown(path.c_str(), owner, static_cast<gid_t>(-1)) != 0) ADD_FAILURE();
    return path;
  };
  // The entries of a braced list are evaluated from left to right. Where a pair stands in
  // parentheses, the comma operator prepares the parent first and then yields the child's path,
  // which is the one walked.
  std::vector<Case> cases = {
      {"the user's own 0755", dir("own", 0755), ""},
      {"group may write", dir("group", 0775), "the directory " + root + "/group can be written by group"},
      {"everybody may write", dir("all", 0777), "the directory " + root + "/all can be written by every user"},
      {"sticky, as the last one", dir("sticky", 01777), "the directory " + root + "/sticky can be written by every user"},
      {"sticky on the way, the next one the user's", (dir("sticky", 01777), dir("sticky/mine", 0755)), ""},
      {"everybody may write on the way", (dir("all", 0777), dir("all/below", 0755)),
       "the directory " + root + "/all can be written by every user"},
      {"missing", root + "/none", "error " + std::to_string(ENOENT)},
  };
  // Root's group holds only root; any other group may hold others.
  if (as_root && ::chown((root + "/group").c_str(), static_cast<uid_t>(-1), nobody) != 0) ADD_FAILURE();
  ::symlink("own", (root + "/link").c_str());
  cases.push_back({"a link of the user's, followed", root + "/link", ""});
  // Changing an owner takes root's rights, so these cases are added for root alone. In a sticky
  // directory an entry can be renamed or removed by its owner, so the verdict depends on who owns
  // the next component. The link case uses lchown, which changes the link and leaves its target
  // "own" with its owner.
  if (as_root) {
    cases.push_back({"root's group may write", dir("roots-group", 0775), ""});
    cases.push_back({"another user's", dir("theirs", 0755, nobody),
                     "the directory " + root + "/theirs is owned by user 65534"});
    cases.push_back({"sticky on the way, the next one another user's", (dir("sticky/their", 0755, nobody)),
                     "the directory " + root + "/sticky can be written by every user and their in it is user 65534's"});
    ::symlink("own", (root + "/their-link").c_str());
    ::lchown((root + "/their-link").c_str(), nobody, nobody);
    cases.push_back({"a link of another user's", root + "/their-link",
                     "the directory " + root + " holds their-link, a link of user 65534"});
  }
  for (const auto& c : cases) {
    const std::string seen = walked(c.path);
    // A trusted path must give exactly "", while a refusal is compared by its beginning, so its
    // text may go on after the part given here.
    if (c.seen.empty()) EXPECT_EQ(seen, "") << c.what;
    else EXPECT_EQ(seen.substr(0, c.seen.size()), c.seen) << c.what << ": " << seen;
  }
}

// The answer names the directory that holds the target and the target's leaf, not the place of the
// link.
TEST(DirectoryTrust, ALastComponentThatIsALinkIsFollowedToItsTarget) {
  testing::HostTree tree;
  const std::string target = tree.file("real/A.ZIP", "x");
  ::symlink(target.c_str(), tree.path("A.ZIP").c_str());
  auto resolved = resolve_trusted_name(tree.path("A.ZIP"));
  ASSERT_TRUE(std::holds_alternative<TrustedName>(resolved));
  const auto& name = std::get<TrustedName>(resolved);
  EXPECT_EQ(name.directory_path, tree.path("real"));
  EXPECT_EQ(name.leaf, "A.ZIP");
  struct stat info {};
  // With AT_SYMLINK_NOFOLLOW a link would be reported as a link, so a regular file here proves
  // that the leaf is the target itself, reached through the opened directory.
  EXPECT_EQ(::fstatat(name.directory.descriptor(), name.leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

}  // namespace
}  // namespace trund::stand_in
