/*
 * Checks how a list of cheats is laid out as game records: text is wrapped into lines, cheats fill
 * the codes page and then the description page, and the rest is named in `overflow` or, with
 * `split`, goes on to further parts. Changes to the stored text are told apart from that, in
 * `report`. The helpers build expected pages and cheats of a chosen number of lines, so the counts
 * in the tests rest on pages of 25 lines of 78 characters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"
#include "tool/cht_game.h"
#include "tool/cht_wrap.h"

namespace cheatfolio {
namespace {

using Lines = std::vector<std::string>;

// Copies the texts out, so that a whole page compares with a list of strings and a mismatch prints
// its lines.
Lines PageLines(const TextPage& page) {
  Lines lines;
  for (const Line78& line : page.lines) lines.emplace_back(line.Text());
  return lines;
}

// Texts joined by appending (GCC 12 warns falsely about "literal" + std::string).
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

// A page of 25 lines that starts with `first`.
Lines Page(Lines first) {
  // Pads with empty strings, but also cuts: an expected list longer than a page would lose its end
  // without a word.
  first.resize(kPageLines);
  return first;
}

TEST(ChtWrap, BreaksAtBlanksAndPlusSigns) {
  struct Case {
    std::string text;
    Lines lines;
  };
  // Wrapped at 10 characters. "three four" and "7E0DBE:09+" are exactly 10 long and stay whole,
  // the "+" at the end of its line; "one two three" would be 13, so it breaks after "two".
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"  exactly 10", {"exactly 10"}},
      {"one two three four", {"one two", "three four"}},
      {"7E0DBE:09+7E0DBF:09", {"7E0DBE:09+", "7E0DBF:09"}},
      {"ab+cd efghij", {"ab+cd", "efghij"}},               // the longer of the two breaks
      // Never between a "+" and a blank, where the line's end could not tell whether one was there.
      {"7E00:01 + 7E01:02 + 7E02:03", {"7E00:01", "+ 7E01:02", "+ 7E02:03"}},
      {"ab+ cd efghij", {"ab+ cd", "efghij"}},
      {"aaaa     bbbbbbbbb", {"aaaa", "bbbbbbbbb"}},         // the blanks at a break go
      {"ABCDEFGHIJKLMNO", {"ABCDEFGHIJ", "KLMNO"}},         // no boundary: cut hard
      {"Go: ABCDEFGHIJKLMNO", {"Go:", "ABCDEFGHIJ", "KLMNO"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapAtBoundaries(c.text, 10), c.lines) << c.text;
  // Continuation lines indented: the indent counts in their width.
  const Case indented[] = {
      {"one two three four", {"one two", "  three", "  four"}},
      {"ABCDEFGHIJKLMNOPQRSTU", {"ABCDEFGHIJ", "  KLMNOPQR", "  STU"}},
      {"7E00:01+7E01:02+7E02:03", {"7E00:01+", "  7E01:02+", "  7E02:03"}},
  };
  // An indent of 2 leaves 8 characters on a continuation line: the 21 letters are cut as 10, 8 and
  // 3, and "three four", which now needs 12, breaks in two.
  for (const Case& c : indented) EXPECT_EQ(WrapAtBoundaries(c.text, 10, 2), c.lines) << c.text;
}

TEST(ChtGame, RecordHoldsTheCheatsAndZeroBehindEveryLength) {
  const std::vector<ChtCheat> cheats = {
      {"Infinite HP & MP", "7E0DBE:09+7E0DBF:09"},
      {"\u00c9p\u00e9e \"Flame\" in shop", "DD6B-0F07"},
      {"", ""},  // nothing to show: no line
      {" \tGold\t<99999> ", " 7E1F20:FF\t"},
      {"-- Player 2 --", ""},
      {"", "7E2000:01"},
  };
  const ChtGame game = MakeChtGame("Ys L\u00e9gende (Japan) [T+Eng]", "Super Famicom", cheats);
  // The expected texts are code page 437 bytes. The name's \x82 shows that upper-casing leaves the
  // accented letter as it is. The "e" after \x82 is written \x65 because a plain "e" would be read
  // as one more digit of the escape.
  const GameRecord expected = testing::MakeGame({"YS L\x82GENDE (JAPAN) [T+ENG]", "", "", "Super Famicom",
                                                 {"Infinite HP & MP: 7E0DBE:09+7E0DBF:09",
                                                  "\x90p\x82\x65 \"Flame\" in shop: DD6B-0F07",
                                                  "Gold <99999>: 7E1F20:FF", "-- Player 2 --",
                                                  "(no description): 7E2000:01"},
                                                 {}});
  EXPECT_EQ(PageLines(game.parts.front().Codes), PageLines(expected.Codes));
  // Compares the bytes behind each text's length too, so leftovers there fail although the texts
  // agree. The pages are compared first because this check alone could not say which line differs.
  EXPECT_EQ(std::memcmp(&game.parts.front(), &expected, sizeof expected), 0);
  EXPECT_TRUE(game.report.empty());
}

TEST(ChtGame, LongCheatWrapsAt78) {
  const std::string codes =
      "7E0DBE:09+7E0DBF:09+7E0DC0:09+7E0DC1:09+7E0DC2:09+7E0DC3:09+7E0DC4:09+7E0DC5:09+7E0DC6:09";
  const ChtGame game = MakeChtGame("x", "", {{"Infinite lives for both players", codes}, {"Next", "1"}});
  // The description with ": " takes 33 characters and four codes with their "+" take 40, which
  // makes 73; a fifth would pass 78. The other five codes take 49 behind the indent of 2.
  EXPECT_EQ(PageLines(game.parts.front().Codes),
            Page({"Infinite lives for both players: 7E0DBE:09+7E0DBF:09+7E0DC0:09+7E0DC1:09+",
                  "  7E0DC2:09+7E0DC3:09+7E0DC4:09+7E0DC5:09+7E0DC6:09", "Next: 1"}));
  // Runs of blanks inside a description or a code are one blank, so that the page's lines give
  // the text back.
  const ChtGame spaced = MakeChtGame("x", "", {{"Max \t  money", "7E00  01"}});
  EXPECT_EQ(spaced.parts.front().Codes.Line(1).Text(), "Max money: 7E00 01");
}

// A run of F as long as a continuation line holds.
const std::string kFullRun(76, 'F');
const std::string kIndentedRun = "  " + kFullRun;

// A cheat of `lines` lines: its description alone, then a code without a boundary, cut hard.
ChtCheat CheatOfLines(const std::string& name, std::size_t lines) {
  // The only boundary is the blank after the colon, so the description stands alone and the code
  // fills lines of 76: 3 lines need 152 characters. `lines` must be at least 1, as the subtraction
  // is unsigned; `name` must be short enough for one line.
  return {name, std::string(kFullRun.size() * (lines - 1), 'F')};
}

TEST(ChtGame, CheatsGoOnToTheDescriptionPageWholeAndInOrder) {
  std::vector<ChtCheat> cheats;
  Lines codes;
  for (int i = 1; i <= 24; ++i) {
    const std::string number = std::to_string(i);
    cheats.push_back({Cat({"Cheat ", number}), Cat({"C", number})});
    codes.push_back(Cat({"Cheat ", number, ": C", number}));
  }
  cheats.push_back(CheatOfLines("Two", 2));  // one line is left on the codes page
  cheats.push_back({"Short", "1"});          // fits there, but would come before "Two"
  const ChtGame game = MakeChtGame("x", "", cheats);
  EXPECT_EQ(PageLines(game.parts.front().Codes), Page(codes));
  EXPECT_EQ(PageLines(game.parts.front().Description),
            Page({"Two:", kIndentedRun, "Short: 1"}));
  EXPECT_TRUE(game.report.empty());
  EXPECT_EQ(game.overflow, "");
}

TEST(ChtGame, CheatsThatDoNotFitAreLeftOutAndNamed) {
  std::vector<ChtCheat> cheats = {CheatOfLines("Everything maxed", 26)};  // longer than a page
  Lines codes;
  for (int i = 1; i <= 24; ++i) {
    cheats.push_back({Cat({"C", std::to_string(i)}), "1"});
    codes.push_back(Cat({"C", std::to_string(i), ": 1"}));
  }
  cheats.push_back(CheatOfLines("Three", 3));
  Lines description = {"Three:", kIndentedRun, kIndentedRun};
  for (int i = 1; i <= 21; ++i) {
    cheats.push_back({Cat({"D", std::to_string(i)}), "2"});
    description.push_back(Cat({"D", std::to_string(i), ": 2"}));
  }
  cheats.push_back({"", ""});
  cheats.push_back(CheatOfLines("Max money, all items", 2));  // one line is left
  cheats.push_back({"Last fits", "3"});
  description.push_back("Last fits: 3");
  cheats.push_back({"", "DD6B-0F07"});
  const ChtGame game = MakeChtGame("x", "", cheats);

  EXPECT_EQ(PageLines(game.parts.front().Codes), Page(codes));
  // No padding is needed here: 3 + 21 + 1 lines fill the page exactly.
  EXPECT_EQ(PageLines(game.parts.front().Description), description);
  // The 51 include the cheat with no text, though it is not counted as left out. A cheat without a
  // description is named by its code.
  EXPECT_EQ(game.overflow, "3 of 51 cheats did not fit: \"Everything maxed\"; \"Max money, all items\"; \"DD6B-0F07\".");
  EXPECT_TRUE(game.report.empty());
  // The noun follows the total, not the number left out: "1 of 1 cheat", but "1 of 52 cheats" for
  // a longer list.
  EXPECT_EQ(MakeChtGame("x", "", {CheatOfLines("Huge", 30)}).overflow, "1 of 1 cheat did not fit: \"Huge\".");

  // More than three: the first three and an ellipsis, unless verbose.
  cheats.push_back(CheatOfLines("Fourth", 26));
  EXPECT_EQ(MakeChtGame("x", "", cheats).overflow,
            "4 of 52 cheats did not fit: \"Everything maxed\"; \"Max money, all items\"; \"DD6B-0F07\"; \u2026");
  EXPECT_EQ(MakeChtGame("x", "", cheats, {.verbose = true}).overflow,
            "4 of 52 cheats did not fit: \"Everything maxed\"; \"Max money, all items\"; \"DD6B-0F07\"; \"Fourth\".");
}

// Split, the cheats that do not fit go on to continuation games of the same systems, named with
// their part and the number of parts inside the name's 78 characters; a cheat longer than a page
// is still left out.
TEST(ChtGame, SplitGamesTakeWhatDoesNotFit) {
  std::vector<ChtCheat> cheats;
  for (int i = 1; i <= 110; ++i) cheats.push_back({Cat({"C", std::to_string(i)}), "1"});
  cheats.push_back(CheatOfLines("Huge", 26));
  cheats.push_back({"Last", "2"});
  // A part takes 50 one-line cheats, 25 on each page: C1 to C50, C51 to C100, then C101 to C110
  // with "Last".
  const ChtGame game = MakeChtGame(std::string(77, 'n'), "Game Boy", cheats, {.split = true});
  ASSERT_EQ(game.parts.size(), 3u);
  // " (2/3)" takes 6 characters, so 72 of the name's 77 remain, 78 in all. The first part has no
  // suffix and keeps its whole name.
  const Lines names = {std::string(77, 'N'), std::string(72, 'N') + " (2/3)", std::string(72, 'N') + " (3/3)"};
  for (std::size_t i = 0; i < game.parts.size(); ++i) {
    EXPECT_EQ(game.parts[i].Name.Text(), names[i]);
    EXPECT_EQ(game.parts[i].Systems.Text(), "Game Boy");
    EXPECT_EQ(game.parts[i].Codes.Line(1).Text(), Cat({"C", std::to_string(50 * i + 1), ": 1"}));
  }
  EXPECT_EQ(game.parts[1].Description.Line(25).Text(), "C100: 1");
  EXPECT_EQ(PageLines(game.parts[2].Codes),
            Page({"C101: 1", "C102: 1", "C103: 1", "C104: 1", "C105: 1", "C106: 1", "C107: 1", "C108: 1", "C109: 1",
                  "C110: 1", "Last: 2"}));
  EXPECT_EQ(game.overflow, "1 of 112 cheats did not fit: \"Huge\".");

  cheats.resize(50);
  cheats.push_back(CheatOfLines("Huge", 26));
  cheats.push_back({"Last", "2"});
  const ChtGame two = MakeChtGame("x", "", cheats, {.split = true});
  ASSERT_EQ(two.parts.size(), 2u);
  EXPECT_EQ(two.parts[1].Name.Text(), "X (2/2)");
  EXPECT_EQ(PageLines(two.parts[1].Codes), Page({"Last: 2"}));
  EXPECT_EQ(two.overflow, "1 of 52 cheats did not fit: \"Huge\".");
  EXPECT_EQ(MakeChtGame("x", "", {{"A", "1"}}, {.split = true}).parts.size(), 1u);
}

TEST(ChtGame, NameIsUpperCasedCutAndReplacementsAreTold) {
  const std::string kSentence = "Characters that code page 437 has no form for are stored as \"?\" in ";
  const std::string kCut = "The name is cut to the 78 characters that a name holds.";
  struct Case {
    std::string name;
    std::string systems;
    std::vector<ChtCheat> cheats;
    std::string storedName;
    std::string storedSystems;
    Lines report;
  };
  // The sentences speak of what is stored: a star behind the 79 "s" is cut off and not reported,
  // and neither is the cut of the systems. "Big" is left out for its length, so it is missing from
  // the "2 cheats". After three names the list ends in an ellipsis. \x41 is "A", written so
  // because a plain "A" would join the escape before it.
  const Case cases[] = {
      {"super mario world 2", "snes", {}, "SUPER MARIO WORLD 2", "snes", {}},
      {std::string(80, 'a'), std::string(79, 's') + "\u2605", {}, std::string(78, 'A'), std::string(78, 's'), {kCut}},
      {"Pok\u00e9mon \u2605 Edition", "", {}, "POK\x82MON ? EDITION", "", {kSentence + "the name."}},
      {Cat({"\u2605", std::string(80, 'b')}), "Mega Drive \u20ac", {}, Cat({"?", std::string(77, 'B')}), "Mega Drive ?",
       {kCut, kSentence + "the name and in the systems."}},
      {"x", "Arcade",
       {{"Star \u2605", "1"}, {"Plain", "2"}, {"Bad\x1b[31m", "3"}, CheatOfLines("Big \u2605", 26)},
       "X", "Arcade",
       {kSentence + "2 cheats: \"Star \u2605\", \"Bad\\033[31m\"."}},
      {"x", "",
       {{"A\u2605", "1"}, {"B\u2605", "2"}, {"C\u2605", "3"}, {"D\u2605", "4"}},
       "X", "",
       {kSentence + "4 cheats: \"A\u2605\", \"B\u2605\", \"C\u2605\", \u2026"}},
      {"\u00e7a \u2605", "\u2605", {{"", "\u00a7\u2605"}}, "\x87\x41 ?", "?",
       {kSentence + "the name, in the systems and in 1 cheat: \"\u00a7\u2605\"."}},
  };
  for (const Case& c : cases) {
    const ChtGame game = MakeChtGame(c.name, c.systems, c.cheats);
    EXPECT_EQ(game.parts.front().Name.Text(), c.storedName) << c.name;
    EXPECT_EQ(game.parts.front().Systems.Text(), c.storedSystems) << c.name;
    EXPECT_EQ(game.report, c.report) << c.name;
  }
  // The control character is stored as "?", while the report above shows it escaped, as \033.
  const ChtGame game = MakeChtGame("x", "", {{"Bad\x1b[31m", "3"}});
  EXPECT_EQ(game.parts.front().Codes.Line(1).Text(), "Bad?[31m: 3");
}

}  // namespace
}  // namespace cheatfolio
