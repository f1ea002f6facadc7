/*
 * Feeds bytes as a terminal sends them to the key decoder and checks the character and scan codes
 * that come out, then the translation for the BIOS key functions and the search for cursor reports
 * among typed bytes. decode_front_key settles one step at the front of its input: a key, a dropped
 * run, or incomplete with nothing consumed. Its caller removes the consumed bytes and asks again.
 * decode_keys takes a whole string and treats its end as a pause, so the tables use it, while
 * split, endless and random input goes through decode_front_key.
 */
#include "services/platform/host/key_sequences.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "services/platform/host/cursor_report.h"
#include "services/platform/host/host_keyboard.h"

namespace trund::host {
namespace {

// The span points into text, so text must outlive it. A temporary string lasts to the end of the
// full expression, which is enough for a call but not for a span kept in a variable.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct KeyCase {
  const char* what;
  // A std::string rather than a C string, since the Ctrl+@ case holds a zero byte.
  std::string bytes;
  std::vector<DecodedKey> keys;
};

// The third member marks the cursor block keys. It changes nothing in the two codes, but bios_key
// later turns the character 0 of such a key into 0xE0.
constexpr DecodedKey grey(std::uint8_t scan) { return {0x00, scan, true}; }
constexpr DecodedKey extended(std::uint8_t scan) { return {0x00, scan}; }

// As decode_keys gets no more input after the string, a tail that could still grow is decided at
// once: a lone ESC becomes the ESC key and "\x1b[" becomes Alt+[.
void expect_decodes(const std::vector<KeyCase>& cases, bool utf8) {
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decode_keys(bytes_of(c.bytes), utf8), c.keys) << c.what;
  }
}

TEST(KeyDecoding, PlainBytesAreTheirKeys) {
  // A control byte keeps the scan code of the key it is typed with: Ctrl+Z is 0x1A with 0x2C, the
  // scan code of Z. DEL and 0x08 both become Backspace. The zero byte for Ctrl+@ is built by count
  // because a plain literal would end before it.
  expect_decodes(
      {
          {"letter", "a", {{0x61, 0x1E}}},
          {"capital", "Z", {{0x5A, 0x2C}}},
          {"digit", "1", {{0x31, 0x02}}},
          {"shifted digit", "@", {{0x40, 0x03}}},
          {"blank", " ", {{0x20, 0x39}}},
          {"tilde", "~", {{0x7E, 0x29}}},
          {"backslash", "\\", {{0x5C, 0x2B}}},
          {"Enter", "\r", {{0x0D, 0x1C}}},
          {"Tab", "\t", {{0x09, 0x0F}}},
          {"Backspace as DEL", "\x7f", {{0x08, 0x0E}}},
          {"Backspace as Ctrl+H", "\x08", {{0x08, 0x0E}}},
          {"Ctrl+C", "\x03", {{0x03, 0x2E}}},
          {"Ctrl+Z", "\x1a", {{0x1A, 0x2C}}},
          {"Ctrl+@", std::string(1, '\0'), {{0x00, 0x03}}},
          {"Ctrl+Backslash", "\x1c", {{0x1C, 0x2B}}},
          {"Ctrl+-", "\x1f", {{0x1F, 0x0C}}},
          {"lone ESC", "\x1b", {{0x1B, 0x01}}},
          {"two ESC", "\x1b\x1b", {{0x1B, 0x01}, {0x1B, 0x01}}},
          {"keys in a row", "a\x1b[Ab", {{0x61, 0x1E}, grey(0x48), {0x62, 0x30}}},
      },
      true);
}

TEST(KeyDecoding, EscapeWithACharacterIsAlt) {
  // Alt gives character 0 and a scan code; for digits that is a row of its own, 0x78 for 1 up to
  // 0x81 for 0. Alt+Space stays a plain blank. Enter, Tab and DEL still combine with ESC, but
  // another control byte such as 0x03 leaves ESC as a key of its own. Literals are split before a
  // digit because "\x1b1" would be read as one longer hex escape.
  expect_decodes(
      {
          {"Alt+x", "\x1bx", {extended(0x2D)}},
          {"Alt+Shift+X", "\x1bX", {extended(0x2D)}},
          {"Alt+1", "\x1b" "1", {extended(0x78)}},
          {"Alt+9", "\x1b" "9", {extended(0x80)}},
          {"Alt+0", "\x1b" "0", {extended(0x81)}},
          {"Alt+-", "\x1b-", {extended(0x82)}},
          {"Alt+=", "\x1b=", {extended(0x83)}},
          {"Alt+;", "\x1b;", {extended(0x27)}},
          {"Alt+Space", "\x1b ", {{0x20, 0x39}}},
          {"Alt+Enter", "\x1b\r", {extended(0x1C)}},
          {"Alt+Backspace", "\x1b\x7f", {extended(0x0E)}},
          {"Alt+Tab", "\x1b\t", {extended(0xA5)}},
          {"Alt+[ alone", "\x1b[", {extended(0x1A)}},
          {"Alt+O alone", "\x1bO", {extended(0x18)}},
          {"ESC before a control byte", "\x1b\x03", {{0x1B, 0x01}, {0x03, 0x2E}}},
      },
      true);
}

TEST(KeyDecoding, CursorKeysInEveryForm) {
  // The second parameter is 1 plus a sum of modifier bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 5 is
  // Ctrl, 9 is Meta, and 7 is Alt with Ctrl (1 + 2 + 4), where Alt decides. Shift alone leaves a
  // cursor key unchanged. Keys with Alt lose the grey mark, while those with Ctrl keep it.
  expect_decodes(
      {
          {"Up", "\x1b[A", {grey(0x48)}},
          {"Down", "\x1b[B", {grey(0x50)}},
          {"Right", "\x1b[C", {grey(0x4D)}},
          {"Left", "\x1b[D", {grey(0x4B)}},
          {"Home", "\x1b[H", {grey(0x47)}},
          {"End", "\x1b[F", {grey(0x4F)}},
          {"application Up", "\x1bOA", {grey(0x48)}},
          {"application Home", "\x1bOH", {grey(0x47)}},
          {"Home 1~", "\x1b[1~", {grey(0x47)}},
          {"Ins", "\x1b[2~", {grey(0x52)}},
          {"Del", "\x1b[3~", {grey(0x53)}},
          {"End 4~", "\x1b[4~", {grey(0x4F)}},
          {"PgUp", "\x1b[5~", {grey(0x49)}},
          {"PgDn", "\x1b[6~", {grey(0x51)}},
          {"Home 7~", "\x1b[7~", {grey(0x47)}},
          {"End 8~", "\x1b[8~", {grey(0x4F)}},
          {"Shift+Up", "\x1b[1;2A", {grey(0x48)}},
          {"Ctrl+Left", "\x1b[1;5D", {grey(0x73)}},
          {"Ctrl+Right", "\x1b[1;5C", {grey(0x74)}},
          {"Ctrl+Up", "\x1b[1;5A", {grey(0x8D)}},
          {"Ctrl+Down", "\x1b[1;5B", {grey(0x91)}},
          {"Ctrl+Home", "\x1b[1;5H", {grey(0x77)}},
          {"Ctrl+End", "\x1b[1;5F", {grey(0x75)}},
          {"Ctrl+PgUp", "\x1b[5;5~", {grey(0x84)}},
          {"Ctrl+PgDn", "\x1b[6;5~", {grey(0x76)}},
          {"Ctrl+Ins", "\x1b[2;5~", {grey(0x92)}},
          {"Ctrl+Del", "\x1b[3;5~", {grey(0x93)}},
          {"Alt+Up", "\x1b[1;3A", {extended(0x98)}},
          {"Alt+Left", "\x1b[1;3D", {extended(0x9B)}},
          {"Alt+Del", "\x1b[3;3~", {extended(0xA3)}},
          {"Meta counts as Alt", "\x1b[1;9A", {extended(0x98)}},
          {"Ctrl+Alt: Alt wins", "\x1b[1;7A", {extended(0x98)}},
          {"Shift+Tab", "\x1b[Z", {extended(0x0F)}},
      },
      true);
}

TEST(KeyDecoding, FunctionKeysWithShiftCtrlAndAlt) {
  // F1 to F10 move as a block for each modifier: from 0x3B for F1, Shift adds 0x19, Ctrl 0x23 and
  // Alt 0x2D, so Alt+F10 is 0x44 + 0x2D = 0x71. F11 and F12 lie outside that block, at 0x85 and
  // 0x86, and go up by 2 from plain to Shift, Ctrl and Alt. The numbers before "~" have gaps: F5
  // is 15 but F6 is 17.
  expect_decodes(
      {
          {"F1", "\x1bOP", {extended(0x3B)}},
          {"F2", "\x1bOQ", {extended(0x3C)}},
          {"F3", "\x1bOR", {extended(0x3D)}},
          {"F4", "\x1bOS", {extended(0x3E)}},
          {"F1 11~", "\x1b[11~", {extended(0x3B)}},
          {"F4 14~", "\x1b[14~", {extended(0x3E)}},
          {"F5", "\x1b[15~", {extended(0x3F)}},
          {"F6", "\x1b[17~", {extended(0x40)}},
          {"F9", "\x1b[20~", {extended(0x43)}},
          {"F10", "\x1b[21~", {extended(0x44)}},
          {"F11", "\x1b[23~", {extended(0x85)}},
          {"F12", "\x1b[24~", {extended(0x86)}},
          {"Linux console F1", "\x1b[[A", {extended(0x3B)}},
          {"Linux console F5", "\x1b[[E", {extended(0x3F)}},
          {"Shift+F1", "\x1b[1;2P", {extended(0x54)}},
          {"Shift+F1 old form", "\x1bO2P", {extended(0x54)}},
          {"Ctrl+F1", "\x1b[1;5P", {extended(0x5E)}},
          {"Alt+F1", "\x1b[1;3P", {extended(0x68)}},
          {"Ctrl+Alt+F1: Alt wins", "\x1b[1;7P", {extended(0x68)}},
          {"Ctrl+Shift+F1: Ctrl wins", "\x1b[1;6P", {extended(0x5E)}},
          {"Shift+F5", "\x1b[15;2~", {extended(0x58)}},
          {"Shift+F10", "\x1b[21;2~", {extended(0x5D)}},
          {"Ctrl+F10", "\x1b[21;5~", {extended(0x67)}},
          {"Alt+F10", "\x1b[21;3~", {extended(0x71)}},
          {"Shift+F11", "\x1b[23;2~", {extended(0x87)}},
          {"Shift+F12", "\x1b[24;2~", {extended(0x88)}},
          {"Ctrl+F11", "\x1b[23;5~", {extended(0x89)}},
          {"Ctrl+F12", "\x1b[24;5~", {extended(0x8A)}},
          {"Alt+F11", "\x1b[23;3~", {extended(0x8B)}},
          {"Alt+F12", "\x1b[24;3~", {extended(0x8C)}},
      },
      true);
}

TEST(KeyDecoding, TextBeyondAsciiIsItsCodePageByte) {
  // A character is decoded from UTF-8 and then looked up in code page 437, giving its byte with
  // scan code 0. One without a place there yields no key, and so do malformed bytes. A broken
  // character must not swallow what follows: after the lead byte 0xC3 the "(" is still a key.
  expect_decodes(
      {
          {"e acute", "\xC3\xA9", {{0x82, 0x00}}},
          {"superscript two", "\xC2\xB2", {{0xFD, 0x00}}},
          {"a three-byte character", "\xE2\x96\x91", {{0xB0, 0x00}}},
          {"not in the code page", "\xE2\x82\xAC", {}},
          {"four bytes, not in the code page", "\xF0\x9F\x98\x80x", {{0x78, 0x2D}}},
          {"lone lead byte", "\xC3", {}},
          {"lead byte broken off", "\xC3(", {{0x28, 0x0A}}},
          {"overlong form", "\xC0\xAF", {}},
          {"surrogate", "\xED\xA0\x80", {}},
          {"stray continuation bytes", "\xA9\xA9" "a", {{0x61, 0x1E}}},
      },
      true);
  // With utf8 off the byte is passed on as it is, where the UTF-8 reading would drop a lone 0xE9.
  expect_decodes({{"a byte of another character set", "\xE9", {{0xE9, 0x00}}}}, false);
}

TEST(KeyDecoding, UnknownAndBrokenSequencesAreDropped) {
  // A sequence is dropped up to its final byte and typing after it survives. An ESC or control
  // byte inside an unfinished one starts anew, so "\x1b[1\r" still gives Enter. For the unknown
  // Linux console key only the introducer goes, and the Z stays as a letter.
  expect_decodes(
      {
          {"unknown number", "\x1b[99~", {}},
          {"F13 and above", "\x1b[25~", {}},
          {"terminal reply with a private marker", "\x1b[?1;2c", {}},
          {"CSI u key", "\x1b[97;5u", {}},
          {"intermediate byte", "\x1b[1 q", {}},
          {"first parameter not 1", "\x1b[5A", {}},
          {"modifier out of range", "\x1b[1;99A", {}},
          {"three parameters", "\x1b[1;2;3A", {}},
          {"sub-parameters", "\x1b[1:2A", {}},
          {"unknown SS3 final", "\x1bOx", {}},
          {"unknown Linux console key", "\x1b[[Z", {{0x5A, 0x2C}}},
          {"keys after junk survive", "\x1b[99~a\x1b[200~b", {{0x61, 0x1E}, {0x62, 0x30}}},
          {"sequence broken off by another", "\x1b[1;\x1b[A", {grey(0x48)}},
          {"sequence broken off by a control byte", "\x1b[1\r", {{0x0D, 0x1C}}},
          {"unfinished sequence once the input pauses", "\x1b[1;5", {}},
          {"unfinished SS3 once the input pauses", "\x1bO5", {}},
      },
      true);
}

// What a terminal sends on its own or in answer to another program is no
// key, however long: reply strings up to their end, control sequences up
// to their final byte. What follows counts.
TEST(KeyDecoding, TerminalRepliesAreDroppedWhole) {
  // Leading zeros do not change the number, so "1;5A" after them would still read as Ctrl+Up; its
  // length alone makes the sequence a dropped run.
  const std::string digits(40, '0');
  // The x after an ended reply has to come out as the only key, which shows that the drop stops
  // exactly at the end. An introducer with nothing after it is an Alt key instead, while one with
  // text and no end gives nothing.
  expect_decodes(
      {
          {"OSC ended by BEL", "\x1b]0;title\ax", {{0x78, 0x2D}}},
          {"OSC ended by ST", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\x", {{0x78, 0x2D}}},
          {"OSC with UTF-8 text", "\x1b]2;caf\xC3\xA9\ax", {{0x78, 0x2D}}},
          {"DCS", "\x1bP1$r0m\x1b\\x", {{0x78, 0x2D}}},
          {"DCS with a digit and semicolons", "\x1bP>|XTerm(380)\x1b\\x", {{0x78, 0x2D}}},
          {"APC", "\x1b_Gi=1;OK\x1b\\x", {{0x78, 0x2D}}},
          {"PM", "\x1b^private\x1b\\x", {{0x78, 0x2D}}},
          {"SOS", "\x1bXstring\x1b\\x", {{0x78, 0x2D}}},
          {"empty string", "\x1b]\ax", {{0x78, 0x2D}}},
          {"control bytes inside", "\x1bPa\rb\tc\x1b\\x", {{0x78, 0x2D}}},
          {"broken off by a key sequence", "\x1b]0;ti\x1b[A", {grey(0x48)}},
          {"broken off by a lone ESC", "\x1b]0;ti\x1b", {}},
          {"unended once the input pauses", "\x1b]0;title", {}},
          {"overlong CSI up to its final byte", "\x1b[" + digits + "Ax", {{0x78, 0x2D}}},
          {"overlong CSI that would be a key", "\x1b[" + digits + "1;5Ax", {{0x78, 0x2D}}},
          {"long device attributes reply", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cx", {{0x78, 0x2D}}},
          {"introducers alone are Alt keys", "\x1b]", {extended(0x1B)}},
          {"Alt+P", "\x1bP", {extended(0x19)}},
      },
      true);
}

// A run that never ends is given up after longest_dropped_run bytes,
// whether or not more may come; what follows is read anew.
TEST(KeyDecoding, ARunThatNeverEndsIsGivenUp) {
  for (const std::string start : {"\x1b]", "\x1bP", "\x1b[", "\x1b[?"}) {
    // The limit counts the introducer too, so this string is longer than the limit by the length
    // of start, and exactly longest_dropped_run bytes must go.
    const std::string endless = start + std::string(longest_dropped_run, '1');
    // One byte short of the limit: the run may still end, so the decoder has to go on waiting.
    const std::string unended = endless.substr(0, longest_dropped_run - 1);
    EXPECT_EQ(decode_front_key(bytes_of(unended), false, true).step, DecodeStep::incomplete) << start;
    const KeyDecoding given_up = decode_front_key(bytes_of(endless), false, true);
    EXPECT_EQ(given_up.step, DecodeStep::dropped) << start;
    EXPECT_EQ(given_up.consumed, longest_dropped_run) << start;
  }
}

TEST(KeyDecoding, WaitsForTheRestOfASequenceUntilTheInputPauses) {
  // Each entry could still become something longer: the two bytes of "\xE2\x96" lack a third, and
  // the ESC that closes "\x1b_G\x1b" may start the end mark. Consuming nothing lets the caller
  // append bytes and ask again from the same start.
  const std::vector<std::string> partials = {"\x1b",       "\x1b[",      "\x1b[1;5",   "\x1bO",
                                             "\x1bO5",     "\x1b[[",     "\xE2\x96",   "\x1b]",
                                             "\x1b]0;ti",  "\x1bP1$r",   "\x1b_G\x1b", "\x1b[" + std::string(40, '0')};
  for (const std::string& partial : partials) {
    const KeyDecoding decoding = decode_front_key(bytes_of(partial), false, true);
    EXPECT_EQ(decoding.step, DecodeStep::incomplete) << partial;
    EXPECT_EQ(decoding.consumed, 0u);
  }
  // Only the 3 bytes of the Up sequence go; the "a" behind it is left for the next call.
  const KeyDecoding up = decode_front_key(bytes_of("\x1b[Aa"), false, true);
  EXPECT_EQ(up.step, DecodeStep::key);
  EXPECT_EQ(up.consumed, 3u);
  EXPECT_EQ(up.key, grey(0x48));
}

// A sequence or string that is no key is dropped the same however it
// arrives: read at once or byte by byte, the same bytes give the same keys.
TEST(KeyDecoding, ARunThatIsNoKeyIsDroppedHoweverItArrives) {
  const std::vector<std::string> runs = {"\x1b[" + std::string(40, '0') + "1;5Aq",  // Ctrl+Up, padded
                                        "\x1b]0;a title\x1b\\q", "\x1bPtext\aq"};
  for (const std::string& run : runs) {
    SCOPED_TRACE(run);
    const KeyDecoding front = decode_front_key(bytes_of(run), false, true);
    EXPECT_EQ(front.step, DecodeStep::dropped);
    // Everything but the closing q goes in one step; for the first run that is 46 of 47 bytes.
    EXPECT_EQ(front.consumed, run.size() - 1);

    std::vector<DecodedKey> byte_by_byte;
    std::string input;
    for (const char byte : run) {
      input += byte;
      // One new byte can settle more than one step, so the loop goes on until the input is empty
      // or the rest is incomplete. Those unfinished bytes stay in input and are read again with
      // the next byte.
      while (!input.empty()) {
        const KeyDecoding decoding = decode_front_key(bytes_of(input), false, true);
        if (decoding.step == DecodeStep::incomplete) break;
        if (decoding.step == DecodeStep::key) byte_by_byte.push_back(decoding.key);
        input.erase(0, decoding.consumed);
      }
    }
    EXPECT_TRUE(input.empty());
    // Only q is left, character 0x71 with scan code 0x10.
    EXPECT_EQ(byte_by_byte, (std::vector<DecodedKey>{{0x71, 0x10}}));
    EXPECT_EQ(decode_keys(bytes_of(run), true), byte_by_byte);
  }
}

// Whatever arrives, every step consumes what it says and moves on, so the
// input buffer neither stalls nor overruns.
TEST(KeyDecoding, AnyBytesAreConsumedStepByStep) {
  // The fixed seed gives the same inputs on every run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(437);
  // Mixes introducers, parameter digits, final bytes, end marks and loose pieces of UTF-8, so that
  // random strings often begin or break off a sequence.
  const std::string alphabet = "\x1b[O;1234567~ABCDFHPQRSZa\r\x7f\xC3\xA9\xE2\x82\xF0\x9F\x80\xFF]X^_\\\a";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(1, 24);
  for (int round = 0; round < 20000; ++round) {
    std::string input;
    for (int n = length(random); n > 0; --n) input += alphabet[pick(random)];
    // Without a pause a string may end as incomplete; with one every byte must be used up.
    for (const bool paused : {false, true}) {
      std::span<const std::uint8_t> rest = bytes_of(input);
      while (!rest.empty()) {
        const KeyDecoding decoding = decode_front_key(rest, paused, true);
        if (decoding.step == DecodeStep::incomplete) {
          ASSERT_FALSE(paused) << "an unfinished key must be decided once the input pauses";
          ASSERT_EQ(decoding.consumed, 0u);
          break;
        }
        // Consuming nothing here would keep this loop running forever, and consuming more than is
        // left would make subspan undefined. The assertions therefore have to come before the step
        // forward.
        ASSERT_GE(decoding.consumed, 1u);
        ASSERT_LE(decoding.consumed, rest.size());
        rest = rest.subspan(decoding.consumed);
      }
    }
  }
}

TEST(BiosKeys, EnhancedFunctionsGiveE0ForGreyKeys) {
  struct Case {
    DecodedKey key;
    std::optional<platform::Key> enhanced;
    std::optional<platform::Key> plain;
  };
  // The enhanced functions show grey keys with character 0xE0, the plain ones with 0. Codes that
  // the plain functions do not report, such as F11 or Ctrl+Up, come back empty, and the caller has
  // to expect that.
  const std::vector<Case> cases = {
      {{0x61, 0x1E}, platform::Key{0x61, 0x1E}, platform::Key{0x61, 0x1E}},
      {grey(0x48), platform::Key{0xE0, 0x48}, platform::Key{0x00, 0x48}},
      {grey(0x73), platform::Key{0xE0, 0x73}, platform::Key{0x00, 0x73}},
      {extended(0x3B), platform::Key{0x00, 0x3B}, platform::Key{0x00, 0x3B}},
      {extended(0x85), platform::Key{0x00, 0x85}, std::nullopt},
      {grey(0x8D), platform::Key{0xE0, 0x8D}, std::nullopt},
  };
  const auto same = [](std::optional<platform::Key> a, std::optional<platform::Key> b) {
    // Presence is compared first, so both values are there when they are dereferenced.
    return a.has_value() == b.has_value() && (!a || (a->character == b->character && a->scan == b->scan));
  };
  for (const Case& c : cases) {
    // The int conversion makes a failure print the scan code as a number, since a byte would be
    // printed as a character.
    EXPECT_TRUE(same(bios_key(c.key, true), c.enhanced)) << int{c.key.scan};
    EXPECT_TRUE(same(bios_key(c.key, false), c.plain)) << int{c.key.scan};
  }
}

TEST(CursorReports, AreFoundAmongTypedKeys) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<CursorReport> report;
  };
  // begin and end are byte offsets with end one past the R. In "a\x1b[5;10Rb" the report starts at
  // 1 and has 7 bytes, so end is 8, and the typed a and b lie outside it.
  const std::vector<Case> cases = {
      {"alone", "\x1b[24;1R", CursorReport{0, 7, 24, 1}},
      {"between keys", "a\x1b[5;10Rb", CursorReport{1, 8, 5, 10}},
      {"after a key sequence", "\x1b[A\x1b[3;7R", CursorReport{3, 9, 3, 7}},
      {"the first of two", "\x1b[2;2R\x1b[9;9R", CursorReport{0, 6, 2, 2}},
      {"unfinished", "\x1b[24;", std::nullopt},
      {"no row", "\x1b[;1R", std::nullopt},
      {"another sequence", "\x1b[24;1H", std::nullopt},
      {"too large to be a screen", "\x1b[999999;1R", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = find_cursor_report(bytes_of(c.bytes));
    // Ends the test on a mismatch, as the lines below dereference c.report whenever something was
    // found.
    ASSERT_EQ(found.has_value(), c.report.has_value()) << c.what;
    if (!found) continue;
    EXPECT_EQ(found->begin, c.report->begin) << c.what;
    EXPECT_EQ(found->end, c.report->end) << c.what;
    EXPECT_EQ(found->row, c.report->row) << c.what;
    EXPECT_EQ(found->column, c.report->column) << c.what;
  }
}

}  // namespace
}  // namespace trund::host
