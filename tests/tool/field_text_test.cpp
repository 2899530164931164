#include "tool/field_text.h"

#include <gtest/gtest.h>

#include <string>

namespace cheatfolio {
namespace {

TEST(FieldText, EveryByteComesBack) {
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  const std::string utf8 = FieldToUtf8(all);
  EXPECT_EQ(Utf8ToField(utf8), all);
  // The lengths are given because the text begins with a byte 0, which would end a plain literal
  // at once; the 6 bytes become 10.
  EXPECT_EQ(FieldToUtf8(std::string("\x00\x03\x82 A\xE1", 6)), std::string("\0\u2665\u00e9 A\u00df", 10));
}

TEST(FieldText, RefusesWhatTheCodePageCannotHold) {
  struct Case {
    std::string utf8;
    std::string lossy;
  };
  const Case cases[] = {
      {"caf\u00e9", "caf\x82"},
      {"\u20ac5", "?5"},             // the euro sign has no form
      {"a\xC3", "a?"},               // cut short
      {"\xE2\x82x", "??x"},          // broken off: a "?" for each byte
      {"\xF0\x9F\x98\x80", "?"},     // beyond the code page
  };
  for (const Case& c : cases) {
    bool replaced = false;
    EXPECT_EQ(Utf8ToFieldLossy(c.utf8, replaced), c.lossy) << c.utf8;
    const bool mapped = c.lossy.find('?') == std::string::npos;
    EXPECT_EQ(replaced, !mapped) << c.utf8;
    EXPECT_EQ(Utf8ToField(c.utf8).has_value(), mapped) << c.utf8;
    Line78 line{};
    EXPECT_EQ(Utf8ToLine(c.utf8, line).unstorable, !mapped) << c.utf8;
  }
}

// The field counted and stored in place gives the bytes and the count of Utf8ToField: every byte
// of the code page, a line's 78 characters, and a longer text cut there but counted whole.
TEST(FieldText, StoredInALine) {
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  for (std::size_t from = 0; from < all.size(); from += 39) {
    const std::string part = all.substr(from, 100);
    Line78 line{};
    const StoredText stored = Utf8ToLine(FieldToUtf8(part), line);
    EXPECT_FALSE(stored.unstorable);
    EXPECT_EQ(stored.characters, part.size());
    EXPECT_EQ(line.Text(), std::string_view(part).substr(0, kLineCapacity));
  }
  Line78 line = MakeLine("old text");
  EXPECT_EQ(Utf8ToLine("", line).characters, 0u);
  EXPECT_TRUE(line.Empty());
}

}  // namespace
}  // namespace cheatfolio
