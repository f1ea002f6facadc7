/*
 * Checks the list of entries that ties a DOS full name to a host file name, first on its own and
 * then while files are located in a directory tree. Entries have the form full name=host name and
 * are separated by semicolons; one that cannot be used is dropped. The last test goes through a
 * DriveMap holding such an entry and shows that the mapped name does not depend on the aliases or
 * on other files in the directory.
 */
#include "services/platform/host/name_map.h"

#include <gtest/gtest.h>

#include "services/platform/host/drive_map.h"
#include "services/platform/host/host_paths.h"
#include "host_tree.h"

namespace trund::host {
namespace {

using Kind = HostLocation::Kind;

// Splits C:\VAR\X into the drive byte and the components after the colon. The drive letter is
// passed in the case given, so ignoring case is left to the map. The name needs at least two
// characters, as substr(2) throws on a shorter one.
std::optional<std::string> mapped(const NameMap& names, std::string_view full_name) {
  const auto found = names.host_name(static_cast<std::uint8_t>(full_name[0]), components_of(full_name.substr(2)));
  return found ? std::optional<std::string>(*found) : std::nullopt;
}

TEST(NameMap, WellFormedEntriesMapTheirFullNameInAnyCase) {
  const NameMap names(
      "C:\\VAR\\LOG\\SERVER.LOG=application-server.log;;c:/var/log/audit.log=Audit Log;"
      "D:\\TOP=top level name;C:\\VAR\\LOG\\SERVER.LOG=later name.log");
  struct Case {
    std::string_view full_name;
    std::optional<std::string> host_name;
  };
  // The names without a result show that directory, extension and drive must all match.
  for (const Case& c : {Case{"C:\\VAR\\LOG\\SERVER.LOG", "later name.log"},  // given twice: the later one
                        Case{"c:\\var\\log\\server.log", "later name.log"},
                        Case{"C:\\VAR\\LOG\\AUDIT.LOG", "Audit Log"}, Case{"D:\\TOP", "top level name"},
                        Case{"C:\\VAR\\SERVER.LOG", std::nullopt}, Case{"C:\\VAR\\LOG\\SERVER", std::nullopt},
                        Case{"E:\\VAR\\LOG\\SERVER.LOG", std::nullopt}}) {
    EXPECT_EQ(mapped(names, c.full_name), c.host_name) << c.full_name;
  }
}

TEST(NameMap, MalformedEntriesAreIgnored) {
  for (const std::string_view entry : {
           "C:\\LOGS\\SERVER.LOG",                    // no "="
           "C:\\LOGS\\SERVER.LOG=",                   // no host name
           "C:\\LOGS\\SERVER.LOG=a/b",                // more than one component
           "C:\\LOGS\\SERVER.LOG=..",                 //
           "C:LOGS\\SERVER.LOG=x",                    // no root
           "1:\\LOGS\\SERVER.LOG=x",                  // no drive letter
           "C:\\=x",                                  // no name
           "C:\\LOGS\\APPLIC~1.LOG=x",                // an alias moves: it cannot be written down
           "C:\\LOGS\\NUL.LOG=x",                     // a device
           "C:\\LOGS\\APPLICATION.LOG=x",             // no DOS name
           "C:\\LOGS\\..\\SERVER.LOG=x",              //
       }) {
    EXPECT_TRUE(NameMap(entry).entries_in("C:\\LOGS").empty()) << entry;
  }
  // The counterpart to the empty results above: a well-formed entry is listed, even when the
  // directory is given in lower case and with a closing backslash.
  EXPECT_EQ(NameMap("C:\\LOGS\\SERVER.LOG=x").entries_in("c:\\logs\\").size(), 1u);
}

// A mapped name names its host file and nothing else, whatever comes and
// goes beside it: the alias the same file has moves when another long
// name comes before it.
TEST(NameMap, AMappedNameStaysWithItsHostFile) {
  const testing::HostTree tree;
  // Built once, before the files exist, so each look-up below has to go by what the directory
  // holds at that moment.
  const DriveMap drives("C=" + tree.root(), "/", "C:\\MYAPP\\SERVER.LOG=application-server.log");
  tree.file("myapp/application-server.log", "server");
  const auto location = [&](std::string_view full_name) {
    const auto answer = locate(drives, full_name);
    EXPECT_TRUE(succeeded(answer)) << full_name;
    return std::get<HostLocation>(answer);
  };
  // A mapped file can still be reached by its alias; here it is the only long name that alias can
  // stand for.
  EXPECT_EQ(location("C:\\MYAPP\\APPLIC~1.LOG").path, tree.path("myapp/application-server.log"));
  tree.file("myapp/application-audit.log", "audit");
  tree.file("myapp/SERVER.LOG", "an entry of the mapped name's own");
  EXPECT_EQ(location("C:\\MYAPP\\APPLIC~1.LOG").path, tree.path("myapp/application-audit.log"));
  // The second round starts after the file was removed and made again, so a look-up that found it
  // missing must not have changed the mapping.
  for (int round = 0; round < 2; ++round) {
    const HostLocation server = location("c:\\myapp\\server.log");
    EXPECT_EQ(server.kind, Kind::entry);
    EXPECT_EQ(server.path, tree.path("myapp/application-server.log"));
    // The directory stays as typed, MYAPP instead of the myapp on the host, but the last component
    // still goes through the map.
    EXPECT_EQ(path_as_written(drives, "C:\\MYAPP\\SERVER.LOG"), tree.path("MYAPP/application-server.log"));
    std::filesystem::remove(tree.path("myapp/application-server.log"));
    const HostLocation gone = location("C:\\MYAPP\\SERVER.LOG");
    EXPECT_EQ(gone.kind, Kind::missing) << "not the entry SERVER.LOG beside it";
    EXPECT_EQ(gone.path, tree.path("myapp/application-server.log"));
    tree.file("myapp/application-server.log", "made again");
  }
}

}  // namespace
}  // namespace trund::host
