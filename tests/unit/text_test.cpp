/*
 * Checks the byte-string operations of Text at their edges, and the accounting of TextSpace, the
 * store whose use and capacity the tests share. Successful results are unwrapped with value_of,
 * which throws on a failure; expected failures go through failure_of, which gives their number.
 * Tests that change the capacity save it first and put it back last, and they measure against
 * in_use(), so texts alive elsewhere do not upset them.
 */
#include "services/text.h"

#include <gtest/gtest.h>

#include <string>

#include "failure_of.h"
#include "test_values.h"

namespace trund {
namespace {

using testing::failure_of;

TEST(TextOperations, EdgesGiveTheDocumentedResults) {
  const Text xyz = test_text("XYZ");
  EXPECT_EQ(value_of(text_right(Text(), 1)).bytes(), "");
  EXPECT_EQ(value_of(text_right(xyz, 2)).bytes(), "YZ");
  EXPECT_EQ(value_of(text_right(xyz, 9)).bytes(), "XYZ");
  EXPECT_EQ(value_of(text_left(xyz, 5)).bytes(), "XYZ");
  EXPECT_EQ(value_of(text_left(xyz, 0)).bytes(), "");
  EXPECT_EQ(value_of(text_left(xyz, 2)).bytes(), "XY");
  // Starts count from 1, so 4 lies just past "XYZ": that gives an empty text, while a start of 0
  // is a failure.
  EXPECT_EQ(value_of(text_mid(xyz, 4, 2)).bytes(), "");
  EXPECT_EQ(value_of(text_mid(xyz, 2, 5)).bytes(), "YZ");
  EXPECT_EQ(value_of(text_mid(xyz, 2, 1)).bytes(), "Y");
  EXPECT_EQ(value_of(text_mid(xyz, 1, 0)).bytes(), "");
  EXPECT_EQ(value_of(text_trim_right(test_text("   "))).bytes(), "");
  EXPECT_EQ(value_of(text_trim_left(test_text("   "))).bytes(), "");
  // Trimming takes blanks only and from one side; the tab stops it.
  EXPECT_EQ(value_of(text_trim_right(test_text(" a\t "))).bytes(), " a\t");
  EXPECT_EQ(value_of(text_trim_left(test_text(" \ta "))).bytes(), "\ta ");
  EXPECT_FALSE(text_equal(test_text("A"), test_text("A ")));
  EXPECT_FALSE(text_equal(test_text("a"), test_text("A")));
  EXPECT_TRUE(text_equal(Text(), test_text("")));
}

TEST(TextOperations, NegativeCountsAndStartsRaiseIllegalFunctionCall) {
  const Text xyz = test_text("XYZ");
  EXPECT_EQ(failure_of([&] { return text_left(xyz, -1); }), 5);
  EXPECT_EQ(failure_of([&] { return text_right(xyz, -1); }), 5);
  EXPECT_EQ(failure_of([&] { return text_mid(xyz, 0, 1); }), 5);
  EXPECT_EQ(failure_of([&] { return text_mid(xyz, 1, -1); }), 5);
}

TEST(TextOperations, AnyByteValueIsKept) {
  // The zero byte comes first, so a text that ended at a zero would show up here as empty.
  const std::string all_bytes = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
  }();
  const Text text = test_text(all_bytes);
  EXPECT_EQ(text.length(), 256u);
  EXPECT_EQ(value_of(text_concat(text, test_text("x"))).bytes(), all_bytes + "x");
}

TEST(TextOperations, ConcatBeyondTheLongestTextRaisesFiveBeforeBuilding) {
  // 16384 + 16383 = 32767 bytes just fit; two halves make 32768, one too many.
  const Text half = test_text(std::string(16384, 'a'));
  const Text rest = test_text(std::string(16383, 'b'));
  EXPECT_EQ(value_of(text_concat(half, rest)).length(), Text::max_length);
  const std::size_t before = TextSpace::in_use();
  EXPECT_EQ(failure_of([&] { return text_concat(half, half); }), 5);
  EXPECT_EQ(TextSpace::in_use(), before);
  EXPECT_EQ(failure_of([] { return Text::of(std::string(Text::max_length + 1, 'c')); }), 5);
}

TEST(TextSpaceTest, ExhaustedSpaceRaisesFourteenAndCopiesAreIndependent) {
  const std::size_t saved = TextSpace::capacity();
  // Room for 11 bytes: a and b take 5 each, and the 1 left is too little for another copy.
  TextSpace::set_capacity(TextSpace::in_use() + 11);
  Text a = test_text("12345");
  Text b = value_of(a.copy());  // a copy takes its own space
  EXPECT_EQ(failure_of([&] { return b.copy(); }), 14);
  // The new byte has to fit while "12345" is still held, filling all 11. Then 5 come back, which
  // is enough for a + a (2 bytes) but not for b + b (10).
  a = test_text("x");  // the old value's space comes back once the new one is in
  EXPECT_EQ(b.bytes(), "12345");
  EXPECT_EQ(failure_of([&] { return text_concat(a, a); }), 0);
  EXPECT_EQ(failure_of([&] { return text_concat(b, b); }), 14);
  TextSpace::set_capacity(saved);
}

TEST(TextSpaceTest, ASpaceMadeSmallerThanItsUseTakesNoMore) {
  const std::size_t saved = TextSpace::capacity();
  Text held = test_text(std::string(100, 'h'));
  // The 100 bytes held keep this subtraction from going below zero.
  TextSpace::set_capacity(TextSpace::in_use() - 50);
  EXPECT_EQ(failure_of([] { return Text::of("x"); }), 14);
  TextSpace::set_capacity(saved);
}

TEST(TextSpaceTest, DroppedValuesGiveTheirSpaceBack) {
  const std::size_t before = TextSpace::in_use();
  {
    Text a = test_text(std::string(1000, 'x'));
    Text b = value_of(a.copy());
    // Gives back b's 1000 bytes and takes 5, leaving 1000 + 5 in use.
    b = test_text("short");
    EXPECT_EQ(TextSpace::in_use(), before + 1005);
  }
  EXPECT_EQ(TextSpace::in_use(), before);
}

}  // namespace
}  // namespace trund
