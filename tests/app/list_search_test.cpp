// The game list's search: "/" and its prompt on row 25, F3, and the status line after a miss.
#include "app/list_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/list_test_fixture.h"
#include "screen/furniture.h"
#include "screen/pc_keys.h"
#include "support/screen_text.h"

namespace cheatfolio {
namespace {

using testing::Letter;
using testing::ListFixture;
using testing::RedRows;

// 30 games "GAME 01" to "GAME 30", in name order, with the texts sought in some of their lines.
std::vector<GameRecord> SearchedGames() {
  std::vector<GameRecord> games;
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "GAME %02d", i);
    testing::GameFields fields{name, "Company", "Puzzle", "PC", {}, {}};
    switch (i) {
      case 3:
        fields.name += " SUPER MARIO";
        break;
      case 7:
        fields.company = "Nintendo";
        break;
      case 12:
        fields.codes = {"", "", "", "", "Warp pipe: press Down"};
        break;
      case 16:
        fields.codes = {"Caf\x82 level: a secret room"};
        break;
      case 21:
        fields.codes = {"Mario's cap"};
        break;
      case 25:
        fields.description = std::vector<std::string>(kPageLines, "");
        fields.description.back() = "A hidden mushroom";
        break;
      default:
        break;
    }
    games.push_back(testing::MakeGame(fields));
  }
  return games;
}

std::vector<KeyEvent> Keys(std::initializer_list<std::vector<KeyEvent>> parts) {
  std::vector<KeyEvent> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

std::vector<KeyEvent> Typed(std::string_view text) {
  std::vector<KeyEvent> keys;
  for (const char c : text) keys.push_back(KeyEvent::Char(static_cast<std::uint8_t>(c)));
  return keys;
}

// "/", the text, Enter.
std::vector<KeyEvent> Find(std::string_view text) { return Keys({{Letter('/')}, Typed(text), {keys::kEnter}}); }

std::vector<KeyEvent> Repeat(KeyEvent key, int times) { return std::vector<KeyEvent>(static_cast<std::size_t>(times), key); }

// Row 25 cell by cell: the characters as stored (code page 437), then the foreground and the
// background of each cell in hexadecimal.
std::string Row25(const ScreenImage& screen) {
  std::string characters, foregrounds, backgrounds;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = screen.At(column, kKeyCellRow);
    characters += static_cast<char>(cell.ch);
    foregrounds += "0123456789ABCDEF"[cell.fg];
    backgrounds += "0123456789ABCDEF"[cell.bg];
  }
  return characters + "\n" + foregrounds + "\n" + backgrounds;
}

// Row 25 as the list shows it: the key cell black, the status line, the rest blank on black.
std::string StatusRow() {
  return " " + std::string(kStatusText) + std::string(63, ' ') + "\n" + std::string(17, '0') +
         std::string(63, 'F') + "\n0" + std::string(16, '7') + std::string(63, '0');
}

// Row 25 with `text` from column 2, black on light grey to the row's end.
std::string GreyRow(const std::string& text) {
  std::string shown = " " + text;
  shown.resize(kScreenColumns, ' ');
  return shown + "\n" + std::string(80, '0') + "\n0" + std::string(79, '7');
}

struct Placed {
  int cursorRow;
  std::string game;  // the name on the cursor row
};

Placed PlacedOn(const ScreenImage& screen) {
  const std::vector<int> red = RedRows(screen);
  if (red.size() != 1) return {0, "no single red row"};
  std::string name = testing::RowText(screen, red[0] + 1, 2, 26);
  name.erase(name.find_last_not_of(' ') + 1);
  return {red[0], name};
}

TEST(ListSearch, Keys) {
  using namespace keys;
  const KeyEvent e = KeyEvent::Char(130);     // é as code page 437 stores it
  const KeyEvent bigE = KeyEvent::Char(144);  // É
  struct Case {
    const char* what;
    std::vector<KeyEvent> keys;
    int cursorRow;
    const char* game;
    std::string row25;
    bool promptOpen = false;  // the keys end in the prompt, which an Esc closes before the list ends
  };
  const Case cases[] = {
      {"a match in a name, case-blind", Find("mario"), 3, "GAME 03 SUPER MARIO", StatusRow()},
      {"a match in a company", Find("NINTENDO"), 7, "GAME 07", StatusRow()},
      {"a match in a codes line", Find("warp PIPE"), 12, "GAME 12", StatusRow()},
      {"a match in the last description line: below row 21 the cursor is on row 21", Find("Mushroom"), 21,
       "GAME 25", StatusRow()},
      {"from the game after the cursor: the second MARIO", Keys({{kDown, kDown}, Find("mario")}), 21, "GAME 21",
       StatusRow()},
      {"round from the first game", Keys({Repeat(kDown, 22), Find("mario")}), 3, "GAME 03 SUPER MARIO",
       StatusRow()},
      {"the game under the cursor is tried last", Keys({Repeat(kDown, 6), Find("nintendo")}), 7, "GAME 07",
       StatusRow()},
      {"F3 seeks the last text again", Keys({Find("mario"), {kF3}}), 21, "GAME 21", StatusRow()},
      {"F3 again goes round", Keys({Find("mario"), {kF3, kF3}}), 3, "GAME 03 SUPER MARIO", StatusRow()},
      {"F3 with no text yet asks for one", Keys({{kF3}, Typed("nintendo"), {kEnter}}), 7, "GAME 07", StatusRow()},
      {"a miss: the cursor stays, row 25 tells it", Keys({{kDown}, Find("zelda")}), 2, "GAME 02",
       GreyRow("Not found: zelda")},
      {"the key after a miss does what it does, and the status line returns", Keys({Find("zelda"), {kDown}}), 2,
       "GAME 02", StatusRow()},
      {"a letter after a miss", Keys({Find("zelda"), {Letter('g')}}), 1, "GAME 01", StatusRow()},
      {"F3 after a miss misses again", Keys({Find("zelda"), {kF3}}), 1, "GAME 01", GreyRow("Not found: zelda")},
      {"Esc after some text changes nothing", Keys({{kDown, Letter('/')}, Typed("mar"), {kEsc}}), 2, "GAME 02",
       StatusRow()},
      {"Esc keeps the last text for F3", Keys({Find("nintendo"), {Letter('/')}, Typed("mar"), {kEsc, kUp, kF3}}),
       7, "GAME 07", StatusRow()},
      {"Enter on an empty text changes nothing", Keys({{kDown, Letter('/'), kEnter}}), 2, "GAME 02", StatusRow()},
      {"Backspace removes the last character; extended and control keys are ignored",
       Keys({{Letter('/')}, Typed("marx"), {kBackspace}, Typed("io"), {kDown, kF1, KeyEvent::Char('\t')}, {kEnter}}),
       3, "GAME 03 SUPER MARIO", StatusRow()},
      {"a text with \xc3\xa9 (code page 437's 130)", Keys({{Letter('/')}, Typed("CAF"), {e, kEnter}}), 16, "GAME 16",
       StatusRow()},
      {"\xc3\x89 is not \xc3\xa9: only a to z are folded", Keys({{Letter('/')}, Typed("caf"), {bigE, kEnter}}), 1,
       "GAME 01", GreyRow("Not found: caf\x90")},
      {"the prompt while typing", Keys({{kDown, Letter('/')}, Typed("Warp")}), 2, "GAME 02", GreyRow("Find: Warp"),
       true},
      {"F3 with no text yet shows the prompt", {kF3}, 1, "GAME 01", GreyRow("Find: "), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListFixture f(SearchedGames());
    f.Browse(c.promptOpen ? Keys({c.keys, {kEsc}}) : c.keys);
    // The screen when the key after the case's keys was read.
    const ScreenImage& screen = f.terminal.AtKey(c.keys.size());
    const Placed placed = PlacedOn(screen);
    EXPECT_EQ(c.cursorRow, placed.cursorRow);
    EXPECT_EQ(c.game, placed.game);
    EXPECT_EQ(c.row25, Row25(screen));
    EXPECT_EQ(0u, f.terminal.KeysLeft());
  }
}

TEST(ListSearch, ThePromptShowsTheCursorAfterTheTextAndTakes72Characters) {
  const std::string text(80, 'x');
  const auto promptAfter = [](ListFixture& f, const std::vector<KeyEvent>& keys) {
    f.Browse(Keys({keys, {keys::kEsc}}));
    return f.terminal.AtKey(keys.size());
  };
  ListFixture f(SearchedGames());
  HideCursor(f.console);  // as the program runs the list
  const ScreenImage screen = promptAfter(f, Keys({{Letter('/')}, Typed("ab")}));
  EXPECT_TRUE(screen.cursorVisible);
  EXPECT_EQ(10, screen.cursorColumn);  // after "Find: ab", which starts in column 2
  EXPECT_EQ(25, screen.cursorRow);

  ListFixture full(SearchedGames());
  const ScreenImage typedFull = promptAfter(full, Keys({{Letter('/')}, Typed(text)}));
  EXPECT_EQ(GreyRow("Find: " + std::string(kSearchTextCapacity, 'x')), Row25(typedFull));
  EXPECT_EQ(80, typedFull.cursorColumn);
  EXPECT_EQ(25, typedFull.cursorRow);

  // The miss shows the text as typed, cut where the row ends; the cursor is hidden again.
  ListFixture miss(SearchedGames());
  HideCursor(miss.console);
  const ScreenImage missed = miss.Browse(Keys({{Letter('/')}, Typed(text), {keys::kEnter}}));
  EXPECT_EQ(GreyRow("Not found: " + std::string(67, 'x')), Row25(missed));
  EXPECT_FALSE(missed.cursorVisible);
}

TEST(ListSearch, EveryOtherCellIsAsWithoutTheSearch) {
  // Esc in the prompt, an empty Enter and the key after a miss give back the very screen the
  // list showed before "/".
  const std::vector<KeyEvent> before = {keys::kDown, keys::kDown};
  ListFixture plain(SearchedGames());
  const ScreenImage expected = plain.Browse(before);
  for (const std::vector<KeyEvent>& search :
       {Keys({{Letter('/')}, Typed("abc"), {keys::kEsc}}), Keys({{Letter('/'), keys::kEnter}}),
        Keys({Find("zelda"), {KeyEvent::Char('1')}})}) {
    ListFixture f(SearchedGames());
    EXPECT_EQ(expected, f.Browse(Keys({before, search})));
  }
}

TEST(ListSearch, OnAnEmptyCollectionAndPastTheLastGame) {
  ListFixture empty({});
  EXPECT_EQ(GreyRow("Not found: a"), Row25(empty.Browse(Find("a"))));

  // After the last game is deleted the cursor lies past the end: every game comes after it.
  std::vector<GameRecord> games = testing::NumberedGames(5);
  ListFixture f(games);
  GameCommands commands = StandardGameCommands();
  commands.remove = [&](ProgramState&, Line78&) {
    f.games.pop_back();
    testing::WriteGameFile(kGameFileName, f.games);
  };
  const ScreenImage screen = f.Browse(Keys({{keys::kPgDn, keys::kAltD}, Find("0004")}), commands);
  EXPECT_EQ(4, PlacedOn(screen).cursorRow);
  EXPECT_EQ("GAME 0004", PlacedOn(screen).game);
}

// The search looks at the games where they lie in the file's read-ahead, but leaves CurrentGame
// and GameFile as a pass that read each game into it would: the game found or, with none, the
// last one looked at (the one under the cursor, or the last game when the cursor lies past it),
// byte for byte, and GameFile open just behind it.
TEST(ListSearch, LeavesTheRecordBufferAsAPassThatReadEachGame) {
  struct Case {
    const char* what;
    RecordNumber selected;
    std::string text;
    RecordNumber held;
  };
  const Case cases[] = {
      {"found after the cursor", 0, "nintendo", 6},
      {"found round from the first game", 20, "super mario", 2},
      {"held only by the game under the cursor", 6, "nintendo", 6},
      {"held by no game", 10, "zelda", 10},
      {"held by no game, the cursor on the first game", 0, "zelda", 0},
      {"held by no game, the cursor on the last game", 29, "zelda", 29},
      {"held by no game, the cursor past the last game", 35, "zelda", 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListFixture f(SearchedGames());
    for (const KeyEvent key : Typed(c.text)) f.terminal.Key(key);
    f.terminal.Key(keys::kEnter);
    f.state.CurrentGame = testing::NumberedGames(1)[0];
    ListView list;
    list.Selected = c.selected;
    ListSearch search;
    AskAndSearch(f.state, list, search);
    EXPECT_EQ(testing::CollectionBytes({f.games[static_cast<std::size_t>(c.held)]}),
              testing::CollectionBytes({f.state.CurrentGame}));
    ASSERT_TRUE(f.state.GameFile.IsOpen());
    EXPECT_EQ(c.held + 1, RecordPosition(f.state.GameFile));
  }
}

}  // namespace
}  // namespace cheatfolio
