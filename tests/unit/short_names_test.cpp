#include "services/short_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace trund {
namespace {

std::map<std::string, std::string> dos_names_of(std::vector<std::string> host_names) {
  std::map<std::string, std::string> names;
  for (const EntryName& entry : short_names(std::move(host_names))) names[entry.host_name] = entry.dos_name.value_or("");
  return names;
}

TEST(ShortNames, EachHostNameGetsItsDosName) {
  struct Case {
    std::vector<std::string> directory;
    std::map<std::string, std::string> expected;
  };
  const Case cases[] = {
      // Names that are DOS names keep them, in upper case.
      {{"Calls.log", "README", "a.b", "x~1.log"}, {{"Calls.log", "CALLS.LOG"}, {"README", "README"}, {"a.b", "A.B"},
                                                    {"x~1.log", "X~1.LOG"}}},
      // Too long a base name or extension; N counts in host byte order.
      {{"application.log", "applications.log", "app.html"},
       {{"application.log", "APPLIC~1.LOG"}, {"applications.log", "APPLIC~2.LOG"}, {"app.html", "APP~1.HTM"}}},
      // Case twins: each a DOS name of its own only once.
      {{"calls.log", "Calls.LOG", "CALLS.LOG"}, {{"CALLS.LOG", "CALLS.LOG"}, {"Calls.LOG", "CALLS~1.LOG"},
                                                {"calls.log", "CALLS~2.LOG"}}},
      // Blanks and bytes a short name may not hold are left out; a short stem.
      {{"my long name.txt", "a+b=c[1].log", "ab cd.x", "nginx-error.log"},
       {{"my long name.txt", "MYLONG~1.TXT"}, {"a+b=c[1].log", "ABC1~1.LOG"}, {"ab cd.x", "ABCD~1.X"},
        {"nginx-error.log", "NGINX-~1.LOG"}}},
      // No extension, a leading ".", several ".", an empty stem, a trailing ".".
      {{"makefile-local", ".bashrc", "archive.tar.gz", "+++.log", "name."},
       {{"makefile-local", "MAKEFI~1"}, {".bashrc", "BASHRC~1"}, {"archive.tar.gz", "ARCHIV~1.GZ"},
        {"+++.log", "~1.LOG"}, {"name.", "NAME~1"}}},
      // An alias another entry has as its own name is passed over.
      {{"APPLIC~1.LOG", "application.log"}, {{"APPLIC~1.LOG", "APPLIC~1.LOG"}, {"application.log", "APPLIC~2.LOG"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_names_of(c.directory), c.expected);
}

TEST(ShortNames, PastNineTheStemMakesRoomForTheNumber) {
  std::vector<std::string> directory;
  for (int i = 0; i < 12; ++i) directory.push_back("application-" + std::to_string(100 + i) + ".log");
  directory.push_back("applix-long.log");
  const auto names = dos_names_of(directory);
  EXPECT_EQ(names.at("application-100.log"), "APPLIC~1.LOG");
  EXPECT_EQ(names.at("application-108.log"), "APPLIC~9.LOG");
  EXPECT_EQ(names.at("application-109.log"), "APPLI~10.LOG");
  EXPECT_EQ(names.at("application-111.log"), "APPLI~12.LOG");
  EXPECT_EQ(names.at("applix-long.log"), "APPLIX~1.LOG");
}

TEST(ShortNames, ThousandsOfLongNamesEachGetADifferentAlias) {
  std::vector<std::string> directory;
  for (int i = 0; i < 5000; ++i) directory.push_back("application-" + std::to_string(i) + ".log");
  std::map<std::string, std::string> seen;
  for (const EntryName& entry : short_names(directory)) {
    ASSERT_TRUE(entry.dos_name.has_value()) << entry.host_name;
    EXPECT_TRUE(seen.emplace(*entry.dos_name, entry.host_name).second) << *entry.dos_name;
  }
  EXPECT_EQ(seen.at("APPL~999.LOG"), "application-1897.log");
  EXPECT_EQ(seen.at("APP~1000.LOG"), "application-1898.log");
}

TEST(ShortNames, OnlyATildeBeforeADigitCanBeAnAlias) {
  for (const std::string_view name : {"APPLIC~1.LOG", "A~B~0", "~9"}) EXPECT_TRUE(may_be_alias(name)) << name;
  for (const std::string_view name : {"APPLIC~.LOG", "CALLS.LOG", "A~B", "~"}) EXPECT_FALSE(may_be_alias(name)) << name;
}

}  // namespace
}  // namespace trund
