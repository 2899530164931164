#include "db/text_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "support/fixtures.h"

namespace cheatfolio {
namespace {

using Field = TextPlace::Field;

TEST(TextSearch, FirstPlaceInAGame) {
  GameRecord game = testing::MakeGame({"SUPER MARIO BROS.", "Nintendo", "Platformer", "NES, Famicom",
                                       {"", "World 1-2: warp zone", "Mario's lives: 99"},
                                       {"Caf\x82 au lait", "", "Hidden ABC"}});
  // Bytes behind a line's length are no part of it: "zone" stays behind the shortened line 2.
  game.Codes.Line(2).length = 9;
  // A damaged length above 78 reads as 78, as everywhere else.
  std::memset(game.Description.Line(25).chars, 'Q', kLineCapacity);
  game.Description.Line(25).length = 200;
  struct Case {
    std::string text;
    std::optional<TextPlace> place;
  };
  const Case cases[] = {
      {"mario", TextPlace{Field::kName, 0}},           // the name before the codes that hold it too
      {"NINTENDO", TextPlace{Field::kCompany, 0}},
      {"former", TextPlace{Field::kGameType, 0}},
      {"nes, fam", TextPlace{Field::kSystems, 0}},
      {"1-2", TextPlace{Field::kCodes, 2}},
      {"lives", TextPlace{Field::kCodes, 3}},
      {"CAF\x82", TextPlace{Field::kDescription, 1}},  // the accented letter only as itself
      {"abc", TextPlace{Field::kDescription, 3}},
      {std::string(78, 'q'), TextPlace{Field::kDescription, 25}},
      {"zone", std::nullopt},
      {"CAF\x90", std::nullopt},  // capital E acute is another character
      {std::string(79, 'q'), std::nullopt},  // longer than any line
      {"mario  ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextSearch(c.text).FirstIn(game), c.place) << c.text;
  }
}

}  // namespace
}  // namespace cheatfolio
