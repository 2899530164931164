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
  first.resize(kPageLines);
  return first;
}

TEST(ChtWrap, BreaksAtBlanksAndPlusSigns) {
  struct Case {
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"  exactly 10", {"exactly 10"}},
      {"one two three four", {"one two", "three four"}},
      {"7E0DBE:09+7E0DBF:09", {"7E0DBE:09+", "7E0DBF:09"}},
      {"ab+cd efghij", {"ab+cd", "efghij"}},               // the longer of the two breaks
      {"7E00:01 + 7E01:02 + 7E02:03", {"7E00:01 +", "7E01:02 +", "7E02:03"}},
      {"aaaa     bbbbbbbbb", {"aaaa", "bbbbbbbbb"}},         // the blanks at a break go
      {"ABCDEFGHIJKLMNO", {"ABCDEFGHIJ", "KLMNO"}},         // no boundary: cut hard
      {"Go: ABCDEFGHIJKLMNO", {"Go:", "ABCDEFGHIJ", "KLMNO"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapAtBoundaries(c.text, 10), c.lines) << c.text;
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
  const GameRecord expected = testing::MakeGame({"YS L\x82GENDE (JAPAN) [T+ENG]", "", "", "Super Famicom",
                                                 {"Infinite HP & MP: 7E0DBE:09+7E0DBF:09",
                                                  "\x90p\x82\x65 \"Flame\" in shop: DD6B-0F07",
                                                  "Gold <99999>: 7E1F20:FF", "-- Player 2 --", "7E2000:01"},
                                                 {}});
  EXPECT_EQ(PageLines(game.record.Codes), PageLines(expected.Codes));
  EXPECT_EQ(std::memcmp(&game.record, &expected, sizeof expected), 0);
  EXPECT_TRUE(game.report.empty());
}

TEST(ChtGame, LongCheatWrapsAt78) {
  const std::string codes =
      "7E0DBE:09+7E0DBF:09+7E0DC0:09+7E0DC1:09+7E0DC2:09+7E0DC3:09+7E0DC4:09+7E0DC5:09+7E0DC6:09";
  const ChtGame game = MakeChtGame("x", "", {{"Infinite lives for both players", codes}, {"Next", "1"}});
  EXPECT_EQ(PageLines(game.record.Codes),
            Page({"Infinite lives for both players: 7E0DBE:09+7E0DBF:09+7E0DC0:09+7E0DC1:09+",
                  "7E0DC2:09+7E0DC3:09+7E0DC4:09+7E0DC5:09+7E0DC6:09", "Next: 1"}));
}

// A cheat of `lines` lines: its description alone, then a code without a boundary, cut hard.
ChtCheat CheatOfLines(const std::string& name, std::size_t lines) {
  return {name, std::string(78 * (lines - 1), 'F')};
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
  EXPECT_EQ(PageLines(game.record.Codes), Page(codes));
  EXPECT_EQ(PageLines(game.record.Description),
            Page({"Two:", std::string(78, 'F'), "Short: 1"}));
  EXPECT_TRUE(game.report.empty());
}

TEST(ChtGame, CheatsThatDoNotFitAreLeftOutAndNamed) {
  std::vector<ChtCheat> cheats = {CheatOfLines("Everything maxed", 26)};  // longer than a page
  Lines codes;
  for (int i = 1; i <= 24; ++i) {
    cheats.push_back({Cat({"C", std::to_string(i)}), "1"});
    codes.push_back(Cat({"C", std::to_string(i), ": 1"}));
  }
  cheats.push_back(CheatOfLines("Three", 3));
  Lines description = {"Three:", std::string(78, 'F'), std::string(78, 'F')};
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

  EXPECT_EQ(PageLines(game.record.Codes), Page(codes));
  EXPECT_EQ(PageLines(game.record.Description), description);
  EXPECT_EQ(game.report, Lines{"3 of 51 cheats did not fit on the two pages: \"Everything maxed\", "
                               "\"Max money, all items\", \"DD6B-0F07\"."});
  EXPECT_EQ(MakeChtGame("x", "", {CheatOfLines("Huge", 30)}).report,
            Lines{"1 of 1 cheat did not fit on the two pages: \"Huge\"."});
}

TEST(ChtGame, NameIsUpperCasedCutAndReplacementsAreTold) {
  const std::string kSentence = "Characters that code page 437 has no form for are stored as \"?\" in ";
  struct Case {
    std::string name;
    std::string systems;
    std::vector<ChtCheat> cheats;
    std::string storedName;
    std::string storedSystems;
    Lines report;
  };
  const Case cases[] = {
      {"super mario world 2", "snes", {}, "SUPER MARIO WORLD 2", "snes", {}},
      {std::string(80, 'a'), std::string(79, 's') + "\u2605", {}, std::string(78, 'A'), std::string(78, 's'), {}},
      {"Pok\u00e9mon \u2605 Edition", "", {}, "POK\x82MON ? EDITION", "", {kSentence + "the name."}},
      {Cat({"\u2605", std::string(80, 'b')}), "Mega Drive \u20ac", {}, Cat({"?", std::string(77, 'B')}), "Mega Drive ?",
       {kSentence + "the name and in the systems."}},
      {"x", "Arcade",
       {{"Star \u2605", "1"}, {"Plain", "2"}, {"Bad\x1b[31m", "3"}, CheatOfLines("Big \u2605", 26)},
       "X", "Arcade",
       {"1 of 4 cheats did not fit on the two pages: \"Big \u2605\".",
        kSentence + "2 cheats: \"Star \u2605\", \"Bad\\033[31m\"."}},
      {"\u00e7a \u2605", "\u2605", {{"", "\u00a7\u2605"}}, "\x87\x41 ?", "?",
       {kSentence + "the name, in the systems and in 1 cheat: \"\u00a7\u2605\"."}},
  };
  for (const Case& c : cases) {
    const ChtGame game = MakeChtGame(c.name, c.systems, c.cheats);
    EXPECT_EQ(game.record.Name.Text(), c.storedName) << c.name;
    EXPECT_EQ(game.record.Systems.Text(), c.storedSystems) << c.name;
    EXPECT_EQ(game.report, c.report) << c.name;
  }
  const ChtGame game = MakeChtGame("x", "", {{"Bad\x1b[31m", "3"}});
  EXPECT_EQ(game.record.Codes.Line(1).Text(), "Bad?[31m: 3");
}

}  // namespace
}  // namespace cheatfolio
