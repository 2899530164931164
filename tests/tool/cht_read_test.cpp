#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "tool/cht_game.h"

namespace cheatfolio {
namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

Texts TextsOf(const ChtFile& file) {
  Texts texts;
  for (const ChtCheat& cheat : file.cheats) texts.emplace_back(cheat.description, cheat.code);
  return texts;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(ChtRead, NewerFrontEndFileKeepsDescriptionsAndCodesOnly) {
  const std::string text =
      testing::ReadBytes(std::string(CHEATFOLIO_SOURCE_DIR) + "/tests/tool/fixtures/Ys L\u00e9gende (Japan) [T+Eng].cht");
  const Texts expected = {{"Infinite HP & MP", "7E0DBE:09+7E0DBF:09"},
                          {"\u00c9p\u00e9e \"Flame\" in shop", "DD6B-0F07"},
                          {"Gold <99999>", "7E1F20:FF"}};
  for (const std::string& variant : {text, WithCrLf(text)}) {
    const ChtFile file = ReadChtText(variant);
    EXPECT_EQ(file.badLine, 0u) << file.problem;
    EXPECT_EQ(TextsOf(file), expected);
    EXPECT_TRUE(file.notes.empty());
  }
}

TEST(ChtRead, DecodesEntities) {
  struct Case {
    std::string written;
    std::string read;
  };
  const Case cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&amp;lt;", "&lt;"},                          // one pass only
      {"Pok&#233;mon &#x2665; &#X41;", "Pok\u00e9mon \u2665 A"},
      {"&nbsp; &copy; &#; &#x; &#0; &#xD800; &#x110000;", "&nbsp; &copy; &#; &#x; &#0; &#xD800; &#x110000;"},
      {"A & B &amp C;", "A & B &amp C;"},            // no ";" straight after the name
      {"&#00000000065;", "&#00000000065;"},          // too long to be meant as one
  };
  for (const Case& c : cases) {
    std::string text = "cheat0_desc = \"";
    text += c.written;
    text += "\"\ncheat0_code = \"";
    text += c.written;
    text += "\"\n";
    const ChtFile file = ReadChtText(text);
    EXPECT_EQ(TextsOf(file), (Texts{{c.read, c.read}})) << c.written;
  }
}

TEST(ChtRead, ValuesRunOverLines) {
  const std::string text =
      "cheats = 2\n"
      "cheat0_desc = \"Infinite   \n"
      "   lives\n"
      "\n"
      "  for both  \"  # players 1 and 2\n"
      "cheat0_code = \"7E0DBE:09+\n"
      "  7E0DBF:09\n"
      "  +7E0DC0:09\"\n"
      "cheat1_desc = \"\n"
      "Walk through walls\n"
      "\"\n";
  for (const std::string& variant : {text, WithCrLf(text)}) {
    const ChtFile file = ReadChtText(variant);
    EXPECT_EQ(file.badLine, 0u) << file.problem;
    EXPECT_EQ(TextsOf(file), (Texts{{"Infinite lives for both", "7E0DBE:09+7E0DBF:09+7E0DC0:09"},
                                    {"Walk through walls", ""}}));
  }
}

TEST(ChtRead, UntidyButReadableFiles) {
  struct Case {
    const char* what;
    std::string text;
    Texts cheats;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"no count, keys in any order, numbers sorted",
       "cheat2_code = \"C\"\ncheat0_desc = \"Zero\"\ncheat2_desc = \"Two\"\ncheat0_code = \"A\"\n",
       {{"Zero", "A"}, {"Two", "C"}},
       {}},
      {"comments, blanks, a byte order mark, keys in capitals, unquoted values",
       "\xEF\xBB\xBF# made by hand\n\n  \t\nCHEATS=1\n   # indented comment\nCheat0_Desc =  Max money \n"
       "cheat0_code=7E0000:FF\ncheat0_enable = false\n",
       {{"Max money", "7E0000:FF"}},
       {}},
      {"a description alone, a code alone, a number with nothing to keep",
       "cheats = 3\ncheat0_desc = \"-- Player 1 --\"\ncheat1_code = \"DD6B-0F07\"\ncheat2_enable = true\n",
       {{"-- Player 1 --", ""}, {"", "DD6B-0F07"}},
       {}},
      {"an empty value, keys of others, quotes inside an unquoted value",
       "title = \"whatever\"\ncheat0_desc =\ncheat0_code = \"\"\ncheat1_desc = Say \"hi\"\ncheatx_desc = \"no\"\n",
       {{"", ""}, {"Say \"hi\"", ""}},
       {}},
      {"a count above the cheats found",
       "cheats = 140\ncheat0_desc = \"A\"\ncheat0_code = \"1\"\n",
       {{"A", "1"}},
       {"Line 1 says the file holds 140 cheats, but it holds 1; every cheat found is imported."}},
      {"a count below the cheats found, which are counted by any of their keys",
       "\ncheats = \"1\"\ncheat0_desc = \"A\"\ncheat1_desc = \"B\"\ncheat2_enable = true\n",
       {{"A", ""}, {"B", ""}},
       {"Line 2 says the file holds 1 cheat, but it holds 3; every cheat found is imported."}},
  };
  for (const Case& c : cases) {
    const ChtFile file = ReadChtText(c.text);
    EXPECT_EQ(file.badLine, 0u) << c.what << ": " << file.problem;
    EXPECT_EQ(TextsOf(file), c.cheats) << c.what;
    EXPECT_EQ(file.notes, c.notes) << c.what;
  }
}

TEST(ChtRead, BrokenLineIsToldWithItsNumber) {
  struct Case {
    std::string text;
    std::size_t line;
    std::string problem;
  };
  const std::string good = "cheats = 2\ncheat0_desc = \"Infinite lives\"\ncheat0_code = \"7E0DBE:09\"\n";
  const Case cases[] = {
      {good + "cheat1_desc \"Max money\"\n", 4, "the line is neither a comment nor \"key = value\""},
      {good + " = \"x\"\n", 4, "there is no key before \"=\""},
      {good + "cheat 1_desc = \"x\"\n", 4, "the key holds a blank or a quote"},
      {good + "cheat1_desc = \"Max \"money\"\"\n", 4, "text follows the closing quote"},
      {WithCrLf(good) + "\r\ncheat1_desc = \"Max money\r\n", 5, "a quoted value is never closed"},
      {good + "cheat1_desc = \"Max money\ncheat1_code = \"7E0000:FF\"\n", 4, "a quoted value is never closed"},
      {good + "cheat1_desc = \"Max\nmoney\" and more\n", 5,
       "text follows the closing quote of the value that opens on line 4"},
      {"cheats = two\n", 1, "the number of cheats is not a whole number"},
      {"cheats = -1\n", 1, "the number of cheats is not a whole number"},
      {good + "cheats = 2\n", 4, "cheats was already given on line 1"},
      {good + "CHEAT0_DESC = \"again\"\n", 4, "cheat0_desc was already given on line 2"},
      {good + "cheat99999999999999999999_code = \"x\"\n", 4, "the cheat's number is too large"},
  };
  for (const Case& c : cases) {
    const ChtFile file = ReadChtText(c.text);
    EXPECT_EQ(file.badLine, c.line) << c.text;
    EXPECT_EQ(file.problem, c.problem) << c.text;
    EXPECT_TRUE(file.cheats.empty()) << c.text;
    EXPECT_TRUE(file.notes.empty()) << c.text;
  }
}

}  // namespace
}  // namespace cheatfolio
