#include "services/text.h"

#include <gtest/gtest.h>

#include <string>

#include "failure_of.h"

namespace trund {
namespace {

using testing::failure_of;

TEST(TextOperations, EdgesGiveTheDocumentedResults) {
  const Text xyz("XYZ");
  EXPECT_EQ(text_right(Text(), 1).bytes(), "");
  EXPECT_EQ(text_right(xyz, 2).bytes(), "YZ");
  EXPECT_EQ(text_right(xyz, 9).bytes(), "XYZ");
  EXPECT_EQ(text_left(xyz, 5).bytes(), "XYZ");
  EXPECT_EQ(text_left(xyz, 0).bytes(), "");
  EXPECT_EQ(text_left(xyz, 2).bytes(), "XY");
  EXPECT_EQ(text_mid(xyz, 4, 2).bytes(), "");
  EXPECT_EQ(text_mid(xyz, 2, 5).bytes(), "YZ");
  EXPECT_EQ(text_mid(xyz, 2, 1).bytes(), "Y");
  EXPECT_EQ(text_mid(xyz, 1, 0).bytes(), "");
  EXPECT_EQ(text_trim_right(Text("   ")).bytes(), "");
  EXPECT_EQ(text_trim_left(Text("   ")).bytes(), "");
  EXPECT_EQ(text_trim_right(Text(" a\t ")).bytes(), " a\t");
  EXPECT_EQ(text_trim_left(Text(" \ta ")).bytes(), "\ta ");
  EXPECT_FALSE(text_equal(Text("A"), Text("A ")));
  EXPECT_FALSE(text_equal(Text("a"), Text("A")));
  EXPECT_TRUE(text_equal(Text(), Text("")));
}

TEST(TextOperations, NegativeCountsAndStartsRaiseIllegalFunctionCall) {
  const Text xyz("XYZ");
  EXPECT_EQ(failure_of([&] { text_left(xyz, -1); }), 5);
  EXPECT_EQ(failure_of([&] { text_right(xyz, -1); }), 5);
  EXPECT_EQ(failure_of([&] { text_mid(xyz, 0, 1); }), 5);
  EXPECT_EQ(failure_of([&] { text_mid(xyz, 1, -1); }), 5);
}

TEST(TextOperations, AnyByteValueIsKept) {
  const std::string all_bytes = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
  }();
  const Text text(all_bytes);
  EXPECT_EQ(text.length(), 256u);
  EXPECT_EQ(text_concat(text, Text("x")).bytes(), all_bytes + "x");
}

TEST(TextOperations, ConcatBeyondTheLongestTextRaisesFiveBeforeBuilding) {
  const Text half(std::string(16384, 'a'));
  const Text rest(std::string(16383, 'b'));
  EXPECT_EQ(text_concat(half, rest).length(), Text::max_length);
  const std::size_t before = TextSpace::in_use();
  EXPECT_EQ(failure_of([&] { text_concat(half, half); }), 5);
  EXPECT_EQ(TextSpace::in_use(), before);
  EXPECT_EQ(failure_of([] { Text(std::string(Text::max_length + 1, 'c')); }), 5);
}

TEST(TextSpaceTest, ExhaustedSpaceRaisesFourteenAndCopiesAreIndependent) {
  const std::size_t saved = TextSpace::capacity();
  TextSpace::set_capacity(TextSpace::in_use() + 11);
  Text a("12345");
  Text b = a;  // a copy takes its own space
  EXPECT_EQ(failure_of([&] { Text c(b); }), 14);
  a = Text("x");  // the old value's space comes back once the new one is in
  EXPECT_EQ(b.bytes(), "12345");
  EXPECT_EQ(failure_of([&] { text_concat(a, a); }), 0);
  EXPECT_EQ(failure_of([&] { text_concat(b, b); }), 14);
  TextSpace::set_capacity(saved);
}

TEST(TextSpaceTest, ASpaceMadeSmallerThanItsUseTakesNoMore) {
  const std::size_t saved = TextSpace::capacity();
  Text held(std::string(100, 'h'));
  TextSpace::set_capacity(TextSpace::in_use() - 50);
  EXPECT_EQ(failure_of([] { Text("x"); }), 14);
  TextSpace::set_capacity(saved);
}

TEST(TextSpaceTest, DroppedValuesGiveTheirSpaceBack) {
  const std::size_t before = TextSpace::in_use();
  {
    Text a(std::string(1000, 'x'));
    Text b = a;
    b = Text("short");
    EXPECT_EQ(TextSpace::in_use(), before + 1005);
  }
  EXPECT_EQ(TextSpace::in_use(), before);
}

}  // namespace
}  // namespace trund
