/*
 * Checks the table that turns code page 437 bytes into Unicode glyphs, the way back for typed
 * characters, and the UTF-8 encoder. The way back is narrower than the table: it finds bytes from
 * 80h on only, so the two are compared over that half.
 */
#include "services/platform/host/cp437.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace trund::host {
namespace {

// A control character in the table would act on a terminal instead of showing, and a surrogate has
// no valid UTF-8 form.
TEST(Cp437Glyphs, EveryByteIsAPrintableCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
    SCOPED_TRACE(byte);
    EXPECT_GE(glyph, 0x20u) << "a C0 control";
    EXPECT_NE(glyph, 0x7Fu) << "DEL";
    EXPECT_FALSE(glyph >= 0x80 && glyph <= 0x9F) << "a C1 control";
    EXPECT_FALSE(glyph >= 0xD800 && glyph <= 0xDFFF) << "a surrogate";
  }
}

TEST(Cp437Glyphs, AreTheStandardGlyphs) {
  const std::map<int, char32_t> standard = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x04, U'♦'}, {0x05, U'♣'}, {0x06, U'♠'},
      {0x07, U'•'}, {0x08, U'◘'}, {0x09, U'○'}, {0x0A, U'◙'}, {0x0B, U'♂'}, {0x0C, U'♀'}, {0x0D, U'♪'},
      {0x0E, U'♫'}, {0x0F, U'☼'}, {0x10, U'►'}, {0x11, U'◄'}, {0x12, U'↕'}, {0x13, U'‼'}, {0x14, U'¶'},
      {0x15, U'§'}, {0x16, U'▬'}, {0x17, U'↨'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'},
      {0x1C, U'∟'}, {0x1D, U'↔'}, {0x1E, U'▲'}, {0x1F, U'▼'}, {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'},
      {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x81, U'ü'}, {0x82, U'é'}, {0x8E, U'Ä'}, {0x99, U'Ö'}, {0x9A, U'Ü'},
      {0x9B, U'¢'}, {0x9C, U'£'}, {0x9D, U'¥'}, {0x9E, U'₧'}, {0x9F, U'ƒ'}, {0xA4, U'ñ'}, {0xA8, U'¿'},
      {0xA9, U'⌐'}, {0xAB, U'½'}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'}, {0xBA, U'║'},
      {0xBB, U'╗'}, {0xC4, U'─'}, {0xC5, U'┼'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xCE, U'╬'}, {0xD9, U'┘'},
      {0xDA, U'┌'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDF, U'▀'}, {0xE0, U'α'}, {0xE1, U'ß'}, {0xE3, U'π'},
      {0xE4, U'Σ'}, {0xE6, U'µ'}, {0xEA, U'Ω'}, {0xEC, U'∞'}, {0xF1, U'±'}, {0xF6, U'÷'}, {0xF8, U'°'},
      {0xFB, U'√'}, {0xFC, U'ⁿ'}, {0xFD, U'²'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : standard) {
    EXPECT_EQ(cp437_glyph(static_cast<std::uint8_t>(byte)), glyph) << "byte " << byte;
  }
}

TEST(Cp437Glyphs, DifferForEveryByteButTheTwoBlanks) {
  std::set<char32_t> seen;
  // Starts at 1 because 00h and 20h share the space. FFh does not clash with them: its glyph is
  // the no-break space U+00A0.
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_TRUE(seen.insert(cp437_glyph(static_cast<std::uint8_t>(byte))).second) << "byte " << byte;
  }
  EXPECT_EQ(cp437_glyph(0x00), cp437_glyph(0x20));
}

TEST(Cp437TypedCharacters, FindTheirByteFrom80hOn) {
  for (int byte = 0x80; byte < 256; ++byte) {
    EXPECT_EQ(cp437_byte_for(cp437_glyph(static_cast<std::uint8_t>(byte))), byte);
  }
  EXPECT_EQ(cp437_byte_for(U'€'), std::nullopt);
  EXPECT_EQ(cp437_byte_for(U'☺'), std::nullopt) << "a symbol of a control code is no typed character";
  // 'A' is the glyph of 41h, yet there is no answer for it, since that byte lies below 80h.
  EXPECT_EQ(cp437_byte_for(U'A'), std::nullopt);
}

TEST(Utf8, EncodesEachLength) {
  const auto utf8 = [](char32_t code_point) {
    std::string out;
    append_utf8(out, code_point);
    return out;
  };
  // One to four bytes in turn. For U+00E9 the bits 11101001 split into 00011 and 101001, which
  // gives C3h and A9h.
  EXPECT_EQ(utf8(U'A'), "A");
  EXPECT_EQ(utf8(U'é'), "\xC3\xA9");
  EXPECT_EQ(utf8(U'☺'), "\xE2\x98\xBA");
  EXPECT_EQ(utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace trund::host
