#include "command/program_search.h"

#include <gtest/gtest.h>

namespace trund::interpreter {
namespace {

TEST(ProgramSearch, DirectoriesComeInOrderEachWhereItFirstComes) {
  using Directories = std::vector<std::string>;
  EXPECT_EQ(search_directories("/w", "/a:/b::/a:rel:/b", "/own"), (Directories{"/w", "/a", "/b", "/w/rel", "/own"}));
  EXPECT_EQ(search_directories("/w", "/w:/a", "/a"), (Directories{"/w", "/a"}));
  EXPECT_EQ(search_directories("/w", std::nullopt, "/own"), (Directories{"/w", "/own"}));
}

}  // namespace
}  // namespace trund::interpreter
