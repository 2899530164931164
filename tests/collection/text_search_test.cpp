#include "collection/text_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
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
  // A full line ends where the next line's length byte and characters follow in the record.
  game.Codes.Line(4).Assign(std::string(75, '.') + "END");
  game.Codes.Line(5).Assign("START");
  // The last byte of the codes page.
  game.Codes.Line(25).Assign(std::string(77, '.') + "K");
  // A damaged length above 78 reads as 78, as everywhere else; its last byte is the record's.
  std::memset(game.Description.Line(25).chars, 'Q', kLineCapacity);
  game.Description.Line(25).chars[kLineCapacity - 1] = 'J';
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
      {std::string(77, 'q') + "j", TextPlace{Field::kDescription, 25}},
      {"qj", TextPlace{Field::kDescription, 25}},  // ends in the record's last byte
      {"k", TextPlace{Field::kCodes, 25}},          // the page's last byte
      {"..k", TextPlace{Field::kCodes, 25}},
      {".end", TextPlace{Field::kCodes, 4}},
      {"start", TextPlace{Field::kCodes, 5}},
      {"zone", std::nullopt},
      {"1-2:", std::nullopt},  // begins in the line and ends behind its length
      {"END\x05START", std::nullopt},  // runs on into the next line's length and characters
      {"D\x05", std::nullopt},
      {"CAF\x90", std::nullopt},  // capital E acute is another character
      {"caf\x82", TextPlace{Field::kDescription, 1}},
      {std::string(79, 'q'), std::nullopt},  // longer than any line
      {"mario  ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextSearch(c.text).FirstIn(game), c.place) << c.text;
  }
}

// A line on its own, not inside a record: its last places are read without a byte past it.
TEST(TextSearch, LineOnItsOwn) {
  const Line78 full = MakeLine(std::string(70, 'x') + "Game End");
  EXPECT_TRUE(TextSearch("GAME END").In(full));
  EXPECT_TRUE(TextSearch("d").In(full));
  EXPECT_TRUE(TextSearch(std::string(70, 'X') + "game end").In(full));
  EXPECT_FALSE(TextSearch("END ").In(full));
  EXPECT_TRUE(TextSearch("").In(MakeLine("")));
  EXPECT_FALSE(TextSearch("a").In(MakeLine("")));
}

// The characters of a line, folded as UpcaseText folds them, hold the folded text: the one rule
// of the search, against which it is tried on made-up records whose few different bytes (the
// letters of both cases among them, an accented pair, bytes 0 and 255) give many near matches,
// with texts cut from the records' own bytes, across lines and behind lengths too.
TEST(TextSearch, AsFoldedLinesHoldTheFoldedText) {
  const auto rule = [](const Line78& line, const std::string& text) {
    if (text.size() > kLineCapacity) return false;
    Line78 folded = line;
    UpcaseText(folded);
    Line78 wanted = MakeLine(text);
    UpcaseText(wanted);
    return folded.Text().find(wanted.Text()) != std::string_view::npos;
  };
  const std::string alphabet = "aAbB\x82\x90 ";
  std::mt19937 random(24);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 300; ++round) {
    GameRecord game{};
    auto* bytes = reinterpret_cast<unsigned char*>(&game);
    for (std::size_t i = 0; i < sizeof game; ++i) {
      const std::size_t k = pick(alphabet.size() + 2);
      bytes[i] = k < alphabet.size() ? static_cast<unsigned char>(alphabet[k]) : (k == alphabet.size() ? 0 : 255);
    }
    for (std::size_t i = 0; i < sizeof game; i += sizeof(Line78)) bytes[i] = static_cast<unsigned char>(pick(84));
    for (int t = 0; t < 20; ++t) {
      const std::size_t size = 1 + pick(t < 15 ? 4 : 80);
      const std::size_t from = pick(sizeof game - 1);
      const std::string text(reinterpret_cast<const char*>(bytes) + from, std::min(size, sizeof game - from));
      std::optional<TextPlace> expected;
      const TextSearch search(text);
      for (std::size_t index = 0; index < sizeof game / sizeof(Line78) && !expected; ++index) {
        const auto& line = *reinterpret_cast<const Line78*>(bytes + index * sizeof(Line78));
        if (!rule(line, text)) continue;
        expected = index < 4 ? TextPlace{static_cast<Field>(index), 0}
                   : index < 4 + kPageLines ? TextPlace{Field::kCodes, index - 3}
                                            : TextPlace{Field::kDescription, index - 3 - kPageLines};
      }
      ASSERT_EQ(search.FirstIn(game), expected) << "round " << round << ", text of " << text.size() << " from " << from;
    }
  }
}

}  // namespace
}  // namespace cheatfolio
