/*
 * Checks the UTF-8 decoder against a table of byte strings, each paired with the kind, length and
 * code point it should give. The table test also derives inputs from the rows: valid characters
 * cut short, and invalid starts with bytes appended. A second test covers the variant for whole
 * texts, where a character cut off by the end counts as invalid.
 */
#include "codepage/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace cheatfolio {
namespace {

using Kind = Utf8Character::Kind;

struct Utf8Case {
  const char* what;
  // Held as a std::string because the NUL row needs its zero byte counted as input.
  std::string bytes;
  Utf8Character read;
};

// The length is what the character takes, not what the input holds: "\xc3\xa9x" is three bytes but
// expects 2.
Utf8Character Character(std::size_t length, char32_t character) { return {Kind::kCharacter, length, character}; }
Utf8Character Incomplete(std::size_t length) { return {Kind::kIncomplete, length, 0}; }
// The length covers the bytes that could still have begun a character: "\xe2\x82x" gives 2, while
// "\xe0\x9f\xbf" gives 1 because 9F cannot follow E0.
Utf8Character Invalid(std::size_t length) { return {Kind::kInvalid, length, 0}; }

std::string Describe(const Utf8Character& read) {
  // Indexed by the numeric value of Kind, so the order here must match the enumerators.
  const char* kinds[] = {"character", "incomplete", "invalid"};
  // Room for "U+", the eight hex digits of any 32-bit value and the terminator, 11 bytes in all.
  char value[16];
  std::snprintf(value, sizeof value, "U+%04X", static_cast<unsigned>(read.character));
  return std::string(kinds[static_cast<int>(read.kind)]) + " of " + std::to_string(read.length) + ", " + value;
}

// Each form at the edges of its range: the first and last value of each length, either side of
// the surrogates and of U+10FFFF, and the overlong forms of the smallest values.
const Utf8Case kCases[] = {
    {"ASCII", "A", Character(1, 'A')},
    {"NUL", std::string(1, '\0'), Character(1, 0)},
    {"DEL", "\x7f", Character(1, 0x7F)},
    {"the first two-byte character", "\xc2\x80", Character(2, 0x80)},
    {"e acute, and only the first character", "\xc3\xa9x", Character(2, 0xE9)},
    {"the last two-byte character", "\xdf\xbf", Character(2, 0x7FF)},
    {"the first three-byte character", "\xe0\xa0\x80", Character(3, 0x800)},
    {"the last before the surrogates", "\xed\x9f\xbf", Character(3, 0xD7FF)},
    {"the first after them", "\xee\x80\x80", Character(3, 0xE000)},
    {"the last three-byte character", "\xef\xbf\xbf", Character(3, 0xFFFF)},
    {"the first four-byte character", "\xf0\x90\x80\x80", Character(4, 0x10000)},
    {"U+10FFFF", "\xf4\x8f\xbf\xbf", Character(4, 0x10FFFF)},

    {"a two-byte lead alone", "\xc3", Incomplete(1)},
    {"three bytes of four", "\xf0\x9f\x98", Incomplete(3)},
    {"nothing", "", Incomplete(0)},

    {"overlong slash in two bytes", "\xc0\xaf", Invalid(1)},
    {"overlong DEL in two bytes", "\xc1\xbf", Invalid(1)},
    {"overlong in three bytes", "\xe0\x80\xaf", Invalid(1)},
    {"the largest overlong in three bytes", "\xe0\x9f\xbf", Invalid(1)},
    {"overlong in four bytes", "\xf0\x80\x80\xaf", Invalid(1)},
    {"the largest overlong in four bytes", "\xf0\x8f\xbf\xbf", Invalid(1)},
    {"the first surrogate", "\xed\xa0\x80", Invalid(1)},
    {"the last surrogate", "\xed\xbf\xbf", Invalid(1)},
    {"just past U+10FFFF", "\xf4\x90\x80\x80", Invalid(1)},
    {"a lead byte past U+10FFFF", "\xf5\x80\x80\x80", Invalid(1)},
    {"bytes no character starts with", "\xfe", Invalid(1)},
    {"0xFF", "\xff", Invalid(1)},
    {"a stray continuation byte", "\x80", Invalid(1)},
    {"the last continuation byte alone", "\xbf", Invalid(1)},
    {"broken off after its lead", "\xe2(", Invalid(1)},
    {"broken off after two of three", "\xe2\x82x", Invalid(2)},
    {"broken off after three of four by a new lead", "\xf0\x9f\x98\xc3\xa9", Invalid(3)},
};

TEST(Utf8, EveryFormValidOrNotWithTheBytesItTakes) {
  for (const Utf8Case& c : kCases) {
    EXPECT_EQ(Describe(DecodeUtf8(c.bytes)), Describe(c.read)) << c.what;
    // Every start of a character is incomplete; more bytes never change what an invalid start
    // is, so that a character read in pieces is read as it is read whole.
    if (c.read.kind == Kind::kCharacter) {
      // One-byte characters skip this loop; a four-byte one is cut at 1, 2 and 3.
      for (std::size_t cut = 1; cut < c.read.length; ++cut) {
        EXPECT_EQ(Describe(DecodeUtf8(c.bytes.substr(0, cut))), Describe(Incomplete(cut)))
            << c.what << " cut at " << cut;
      }
    }
    if (c.read.kind == Kind::kInvalid) {
      // The lowest and highest continuation bytes and a plain letter.
      for (const std::string more : {"\x80", "\xbf", "a"}) {
        EXPECT_EQ(Describe(DecodeUtf8(c.bytes + more)), Describe(c.read)) << c.what << " and more";
      }
    }
  }
}

TEST(Utf8, AWholeTextHasNothingIncomplete) {
  // The table expects the plain decoder to call these same three bytes incomplete; with no more to
  // come they are invalid, still with length 3.
  EXPECT_EQ(Describe(DecodeUtf8InWholeText("\xf0\x9f\x98")), Describe(Invalid(3)));
  EXPECT_EQ(Describe(DecodeUtf8InWholeText("\xf0\x9f\x98\x80")), Describe(Character(4, 0x1F600)));
  EXPECT_EQ(Describe(DecodeUtf8InWholeText("\xe2\x82x")), Describe(Invalid(2)));
}

}  // namespace
}  // namespace cheatfolio
