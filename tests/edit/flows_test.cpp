// The add, edit and delete flows, run from the game list on the headless console as a user runs
// them, and checked by the screens they show and the bytes they leave in Game.dat.
#include "edit/flows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/list_test_fixture.h"
#include "edit/confirm_box.h"
#include "screen/furniture.h"
#include "screen/pc_keys.h"
#include "support/screen_text.h"
#include "view/page_viewer.h"

namespace cheatfolio {
namespace {

using testing::ListFixture;
using testing::ListRow;
using testing::RedRows;
using testing::RowText;

// A list over `games` with the scratch file made as start-up makes it.
struct FlowFixture : ListFixture {
  explicit FlowFixture(const std::vector<GameRecord>& theGames) : ListFixture(theGames) {
    state.collection.Open(kGameFileName, ".", Collection::Use::kChange);
    CreateRecordFile(state.ScratchFile);
    CloseRecordFile(state.ScratchFile);
  }
  std::vector<GameRecord> Saved() const { return testing::ReadGameFile(kGameFileName); }
  std::string SavedBytes() const { return testing::ReadBytes(kGameFileName); }
  // The first screen shown that has `text` on row `row`; a failure when there is none.
  ScreenImage FirstShowing(int row, const std::string& text) const {
    for (const ScreenImage& image : terminal.images) {
      if (RowText(image, row).find(text) != std::string::npos) return image;
    }
    ADD_FAILURE() << "no screen showed " << text;
    return {};
  }
  bool EverShowed(const std::string& text) const {
    for (const ScreenImage& image : terminal.images) {
      for (int row = 1; row <= kScreenRows; ++row) {
        if (RowText(image, row).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }
};

// Keys as typed: each character a plain key.
void Type(std::vector<KeyEvent>& keys, std::string_view text) {
  for (const char c : text) keys.push_back(KeyEvent::Char(static_cast<std::uint8_t>(c)));
}

std::vector<KeyEvent> Typed(std::initializer_list<std::string_view> texts) {
  std::vector<KeyEvent> keys;
  for (const std::string_view text : texts) Type(keys, text);
  return keys;
}

void Append(std::vector<KeyEvent>& keys, const std::vector<KeyEvent>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

// The whole bytes of each game, so that a difference behind a line's length shows too.
void ExpectGames(const std::vector<GameRecord>& expected, const std::vector<GameRecord>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(0, std::memcmp(&expected[i], &actual[i], kRecordSize))
        << "game " << i << ": " << actual[i].Name.Text() << " where " << expected[i].Name.Text() << " was expected";
  }
}

std::vector<std::string> NamesOf(const std::vector<GameRecord>& games) {
  std::vector<std::string> names;
  for (const GameRecord& game : games) names.emplace_back(game.Name.Text());
  return names;
}

// ---- Adding ----

// Alt-A and the answers up to the codes editor: name, company, type, systems, a key.
std::vector<KeyEvent> AddUpToCodes(std::string_view name) {
  std::vector<KeyEvent> keys{keys::kAltA};
  Append(keys, Typed({name, "\r", "Namco\r", "Maze\r", "Arcade\r", "x"}));
  return keys;
}

// The rest of an addition: codes, a key, description, and `answer` at the save question.
std::vector<KeyEvent> AddFromCodes(KeyEvent answer) {
  std::vector<KeyEvent> keys = Typed({"UUDDLRLR"});
  keys.push_back(keys::kEsc);
  Type(keys, "x");
  Type(keys, "Eat all dots");
  keys.push_back(keys::kEsc);
  keys.push_back(answer);
  return keys;
}

std::vector<KeyEvent> Addition(std::string_view name, KeyEvent answer) {
  std::vector<KeyEvent> keys = AddUpToCodes(name);
  Append(keys, AddFromCodes(answer));
  return keys;
}

// What the add flow builds from those answers in the record buffer, which last held `before`:
// emptying a record and storing texts leave the bytes behind the lengths as they were.
GameRecord AddedGame(const GameRecord& before, std::string_view name) {
  GameRecord game = before;
  ClearRecord(game);
  game.Name.Assign(name);
  game.Company.Assign("Namco");
  game.GameType.Assign("Maze");
  game.Systems.Assign("Arcade");
  game.Codes.Line(1).Assign("UUDDLRLR");
  game.Description.Line(1).Assign("Eat all dots");
  return game;
}

TEST(AddGame, SavesTheNewGameInNameOrderWithItsNameInUpperCase) {
  FlowFixture f(testing::NamedGames({"ALPHA", "ZORK"}));
  f.Browse(Addition("pac-man", KeyEvent::Char('Y')));
  // The duplicate check read the whole file, so the buffer last held ZORK.
  ExpectGames({f.games[0], AddedGame(f.games[1], "PAC-MAN"), f.games[1]}, f.Saved());
  EXPECT_EQ("", testing::ReadBytes(kScratchFileName));
  EXPECT_FALSE(f.state.GameFile.IsOpen());
}

TEST(AddGame, EveryAnswerButNSaves) {
  struct Case {
    KeyEvent answer;
    bool saves;
  };
  const Case cases[] = {
      {KeyEvent::Char('Y'), true}, {KeyEvent::Char('y'), true}, {keys::kEnter, true},
      {keys::kEsc, true},          {keys::kDown, true},         {KeyEvent::Char('N'), false},
      {KeyEvent::Char('n'), false},
  };
  for (const Case& c : cases) {
    FlowFixture f(testing::NamedGames({"ALPHA"}));
    const std::string before = f.SavedBytes();
    f.Browse(Addition("BRAVO", c.answer));
    EXPECT_EQ(f.Saved().size(), c.saves ? 2u : 1u) << int{c.answer.code};
    EXPECT_EQ(f.EverShowed("Saving.. Please wait"), c.saves) << int{c.answer.code};
    if (!c.saves) {
      EXPECT_EQ(before, f.SavedBytes());
    }
    // An extended answer's scan code is the list's next key, as after any single-key wait: Down
    // (80) acts as the letter P and moves to the last game.
    EXPECT_EQ(std::vector<int>{c.answer == keys::kDown ? 2 : 1}, RedRows(f.terminal.Shown())) << int{c.answer.code};
  }
}

TEST(AddGame, IntoAnEmptyCollectionTheGameIsItsOnlyOne) {
  FlowFixture f({});
  f.Browse(Addition("", KeyEvent::Char('Y')));
  // Nothing was read before: the buffer was all zeros.
  ExpectGames({AddedGame(GameRecord{}, "")}, f.Saved());
}

TEST(AddGame, RefusesANameTheCollectionHoldsAndAsksNothingMore) {
  FlowFixture f(testing::NamedGames({"ALPHA", "BRAVO"}));
  const std::string before = f.SavedBytes();
  std::vector<KeyEvent> keys{keys::kAltA};
  Append(keys, Typed({"alpha\r", "q"}));
  f.Browse(keys);
  EXPECT_EQ(before, f.SavedBytes());
  const ScreenImage refused = f.terminal.AtKey(f.terminal.KeysRead() - 2);
  EXPECT_EQ(RowText(refused, 2, 2, 79), "What is the name of the game you are adding? alpha" + std::string(28, ' '));
  EXPECT_EQ(RowText(refused, 3, 2, 79), "That Game already exists!" + std::string(53, ' '));
  // The key after the notice went back to the list, which the next key (Esc) left.
  EXPECT_EQ(0u, f.terminal.KeysLeft());
}

TEST(AddGame, ANameWithATrailingBlankIsNoDuplicate) {
  FlowFixture f(testing::NamedGames({"ALPHA"}));
  f.Browse(Addition("ALPHA ", KeyEvent::Char('Y')));
  EXPECT_EQ((std::vector<std::string>{"ALPHA", "ALPHA "}), NamesOf(f.Saved()));
}

TEST(AddGame, AFullCollectionTakesNoMoreGames) {
  FlowFixture f(testing::NamedGames({"ALPHA"}));
  // 32767 games, the rest of them holes: only the count matters to the refusal.
  ASSERT_EQ(0, ::truncate(kGameFileName, static_cast<off_t>(kMostGames * kRecordSize)));
  struct stat before {};
  ::stat(kGameFileName, &before);
  std::vector<KeyEvent> keys{keys::kAltA};
  Type(keys, "q");
  f.Browse(keys);
  const ScreenImage refused = f.terminal.AtKey(1);
  EXPECT_EQ(RowText(refused, 2, 2, 79),
            "The collection is full: 32767 games. Delete a game to make room." + std::string(14, ' '));
  struct stat after {};
  ::stat(kGameFileName, &after);
  EXPECT_EQ(before.st_size, after.st_size);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(AddGame, AnArrowThatOpensAnEditorTypesNothingIntoThePage) {
  FlowFixture f({});
  std::vector<KeyEvent> keys{keys::kAltA};
  Append(keys, Typed({"A\r", "\r", "\r", "\r"}));
  keys.push_back(keys::kDown);  // "press any key to continue", before the codes
  keys.push_back(keys::kEsc);
  keys.push_back(keys::kUp);  // before the description
  keys.push_back(keys::kEsc);
  Type(keys, "Y");
  f.Browse(keys);
  const GameRecord saved = f.Saved().at(0);
  EXPECT_EQ(0, LastUsedLine(saved.Codes));
  EXPECT_EQ(0, LastUsedLine(saved.Description));
}

TEST(AddGame, TextBeyond78CharactersIsDropped) {
  FlowFixture f({});
  const std::string long80(80, 'c');
  std::vector<KeyEvent> keys{keys::kAltA};
  Append(keys, Typed({long80, "\r", long80, "\r", "Maze\r", "Arcade\r", "x"}));
  keys.push_back(keys::kEsc);
  Type(keys, "x");
  keys.push_back(keys::kEsc);
  Type(keys, "Y");
  f.Browse(keys);
  const GameRecord saved = f.Saved().at(0);
  EXPECT_EQ(std::string(78, 'C'), saved.Name.Text());
  EXPECT_EQ(std::string(78, 'c'), saved.Company.Text());
}

TEST(AddGame, Screens) {
  FlowFixture f(testing::NamedGames({"ALPHA"}));
  f.Browse(Addition("pac-man", KeyEvent::Char('Y')));
  // The answers in the input frame, waiting for the key that opens the codes editor.
  testing::ExpectGolden(f.terminal.AtKey(27), "add_input_frame");
  // The description notice, and the save question.
  testing::ExpectGolden(f.FirstShowing(11, "You will now enter a screen"), "add_description_notice");
  testing::ExpectGolden(f.FirstShowing(11, "Save this entry? (Y-n)"), "add_save_question");
  testing::ExpectGolden(f.FirstShowing(1, "Saving.. Please wait"), "saving_notice");
}

TEST(AddGame, CuesBeepBeforeTheCodesAndTheFanfareBeforeTheDescription) {
  FlowFixture f(testing::NamedGames({"ALPHA"}));
  f.terminal.ClearEvents();
  f.Browse(Addition("BRAVO", KeyEvent::Char('n')));
  std::vector<std::string> tones;
  for (const std::string& event : f.terminal.Events()) {
    if (event.starts_with("tone") || event == "silence") tones.push_back(event);
  }
  EXPECT_EQ(tones, (std::vector<std::string>{"tone 440", "silence", "tone 256", "tone 440", "tone 512",
                                             "tone 880", "silence"}));
}

// ---- Editing ----

// Y in the box, `answers` to the four prompts (each ended by Enter), a key, `codes` typed at the
// start of the codes page, Esc, a key, Esc in the description, and `save` at the question.
std::vector<KeyEvent> Edit(std::string_view answers, std::string_view codes = "", KeyEvent save = KeyEvent::Char('y')) {
  std::vector<KeyEvent> keys{KeyEvent::Char('y')};
  Append(keys, Typed({answers, "x", codes}));
  keys.push_back(keys::kEsc);
  Type(keys, "x");
  keys.push_back(keys::kEsc);
  keys.push_back(save);
  return keys;
}

std::vector<KeyEvent> EditKeepingFields(KeyEvent save) { return Edit("\r\r\r\r", "!", save); }

std::vector<KeyEvent> AtRow(int row, std::vector<KeyEvent> flowKeys, KeyEvent command = keys::kAltE) {
  std::vector<KeyEvent> keys(static_cast<std::size_t>(row - 1), keys::kDown);
  keys.push_back(command);
  Append(keys, flowKeys);
  return keys;
}

std::vector<GameRecord> GamesWithCodes() {
  return {testing::MakeGame({"ALPHA", "Acme", "Maze", "PC", {"IDKFA"}, {"First"}}),
          testing::MakeGame({"BRAVO", "Bits", "Race", "C64", {"UP UP"}, {"Second"}}),
          testing::MakeGame({"CHARLIE", "Core", "Shooter", "Amiga", {"FIRE"}, {"Third"}})};
}

TEST(EditGame, EnterAtEveryPromptKeepsTheFieldsAndOnlyThePagesChange) {
  FlowFixture f(GamesWithCodes());
  f.Browse(AtRow(2, EditKeepingFields(keys::kEnter)));
  std::vector<GameRecord> expected = f.games;
  // Typed at column 1 of the codes page, in front of what was there.
  expected[1].Codes.Line(1).Assign("!UP UP");
  ExpectGames(expected, f.Saved());
  EXPECT_EQ("", testing::ReadBytes(kScratchFileName));
  // The list is back on the game it was on.
  EXPECT_EQ(std::vector<int>{2}, RedRows(f.terminal.Shown()));
}

TEST(EditGame, NAtTheSaveQuestionOrNoYesInTheBoxChangesNothing) {
  for (const bool inTheBox : {true, false}) {
    FlowFixture f(GamesWithCodes());
    const std::string before = f.SavedBytes();
    f.Browse(AtRow(2, inTheBox ? std::vector<KeyEvent>{keys::kEnter} : EditKeepingFields(KeyEvent::Char('n'))));
    EXPECT_EQ(before, f.SavedBytes()) << inTheBox;
    EXPECT_FALSE(f.EverShowed("Saving.. Please wait")) << inTheBox;
    EXPECT_EQ(std::vector<int>{2}, RedRows(f.terminal.Shown())) << inTheBox;
  }
}

TEST(EditGame, ANewNameIsUpperCasedAndTheGameMovesToItsPlace) {
  FlowFixture f(GamesWithCodes());
  f.Browse(AtRow(1, Edit("delta\r\r\r\r")));
  EXPECT_EQ((std::vector<std::string>{"BRAVO", "CHARLIE", "DELTA"}), NamesOf(f.Saved()));
  GameRecord renamed = f.games[0];
  renamed.Name.Assign("DELTA");
  EXPECT_EQ(0, std::memcmp(&renamed, &f.Saved()[2], kRecordSize));
}

TEST(EditGame, ANameAnotherGameBearsIsAcceptedAndTheEditedOneGoesAfterIt) {
  FlowFixture f(GamesWithCodes());
  f.Browse(AtRow(1, Edit("charlie\r\r\r\r")));
  const std::vector<GameRecord> saved = f.Saved();
  EXPECT_EQ((std::vector<std::string>{"BRAVO", "CHARLIE", "CHARLIE"}), NamesOf(saved));
  EXPECT_EQ("Core", saved[1].Company.Text());
  EXPECT_EQ("Acme", saved[2].Company.Text());
}

TEST(EditGame, OfSeveralGamesOfOneNameTheFirstIsEditedWhicheverTheCursorWasOn) {
  std::vector<GameRecord> games = {testing::MakeGame({"ECHO", "First", "", "", {}, {}}),
                                   testing::MakeGame({"ECHO", "Second", "", "", {}, {}})};
  FlowFixture f(games);
  f.Browse(AtRow(2, Edit("\rNew maker\r\r\r")));
  const std::vector<GameRecord> saved = f.Saved();
  ASSERT_EQ(2u, saved.size());
  EXPECT_EQ("Second", saved[0].Company.Text());
  EXPECT_EQ("New maker", saved[1].Company.Text());
}

TEST(EditGame, BlanksReplaceAField) {
  FlowFixture f(GamesWithCodes());
  f.Browse(AtRow(3, Edit("\r   \r\r\r")));
  EXPECT_EQ("   ", f.Saved()[2].Company.Text());
}

TEST(EditGame, Screens) {
  FlowFixture f(GamesWithCodes());
  f.Browse(AtRow(2, EditKeepingFields(KeyEvent::Char('Y'))));
  // Keys: Down, Alt-E, then the box's answer (key 2).
  testing::ExpectGolden(f.terminal.AtKey(2), "edit_confirm_box");
  // The prompts answered, waiting for the key that opens the codes editor (key 7).
  testing::ExpectGolden(f.terminal.AtKey(7), "edit_prompts");
  testing::ExpectGolden(f.FirstShowing(11, "Now you will edit the Description"), "edit_description_notice");
  testing::ExpectGolden(f.FirstShowing(11, "Save this entry? Y-n"), "edit_save_question");
}

TEST(ConfirmBox, CutsAndCentresTheName) {
  struct Case {
    std::string name;
    std::string row;  // screen columns 25 to 55 of row 12
  };
  const Case cases[] = {
      {"", "\xE2\x94\x82" + std::string(14, ' ') + "?" + std::string(14, ' ') + "\xE2\x94\x82"},
      {"DOOM", "\xE2\x94\x82" + std::string(12, ' ') + "DOOM?" + std::string(12, ' ') + "\xE2\x94\x82"},
      {"THE LEGEND OF ZELDA: A LINK TO THE PAST", "\xE2\x94\x82 THE LEGEND OF ZELDA: A LIN? \xE2\x94\x82"},
      {std::string(25, 'Q'), "\xE2\x94\x82 " + std::string(25, 'Q') + "?  \xE2\x94\x82"},
  };
  for (const Case& c : cases) {
    testing::RecordingTerminal terminal;
    Console console(terminal, terminal);
    terminal.Key(KeyEvent::Char('n'));
    EXPECT_EQ('n', ConfirmBox(console, kDeleteCaption, MakeLine(c.name)));
    const ScreenImage& screen = console.Screen();
    EXPECT_EQ(c.row, RowText(screen, 12, 25, 55)) << c.name;
    EXPECT_EQ("\xE2\x94\x82 You really want to delete:  \xE2\x94\x82", RowText(screen, 11, 25, 55));
    EXPECT_EQ((TextWindow{1, 25, 1, 25}), console.Window());
    EXPECT_EQ(colour::kBlack, console.TextColour());
    EXPECT_EQ(colour::kLightGrey, console.Background());
  }
}

// ---- Deleting ----

TEST(DeleteGame, OnlyYesDeletes) {
  struct Case {
    KeyEvent answer;
    bool deletes;
  };
  const Case cases[] = {{KeyEvent::Char('Y'), true},  {KeyEvent::Char('y'), true}, {KeyEvent::Char('N'), false},
                        {keys::kEnter, false},        {keys::kEsc, false},        {keys::kDown, false}};
  for (const Case& c : cases) {
    FlowFixture f(GamesWithCodes());
    f.terminal.ClearEvents();
    f.Browse(AtRow(2, {c.answer}, keys::kAltD));
    const std::vector<GameRecord> expected =
        c.deletes ? std::vector<GameRecord>{f.games[0], f.games[2]} : f.games;
    ExpectGames(expected, f.Saved());
    EXPECT_FALSE(f.EverShowed("Saving")) << int{c.answer.code};
    for (const std::string& event : f.terminal.Events()) EXPECT_FALSE(event.starts_with("tone")) << event;
    // The list keeps its cursor row and record number (after a deletion it stands on the game
    // that followed), except that Down's scan code reaches it as the letter P.
    EXPECT_EQ(std::vector<int>{c.answer == keys::kDown ? 3 : 2}, RedRows(f.terminal.Shown())) << int{c.answer.code};
  }
}

TEST(DeleteGame, TheOnlyGameLeavesAnEmptyCollection) {
  FlowFixture f(testing::NamedGames({"ALPHA"}));
  f.Browse(AtRow(1, {KeyEvent::Char('y')}, keys::kAltD));
  EXPECT_EQ("", f.SavedBytes());
  EXPECT_TRUE(testing::FileExists(kGameFileName));
}

TEST(DeleteGame, OfSeveralGamesOfOneNameTheFirstGoesWhicheverTheCursorWasOn) {
  std::vector<GameRecord> games = {testing::MakeGame({"ECHO", "First", "", "", {}, {}}),
                                   testing::MakeGame({"ECHO", "Second", "", "", {}, {}}),
                                   testing::MakeGame({"ECHO", "Third", "", "", {}, {}})};
  FlowFixture f(games);
  f.Browse(AtRow(3, {KeyEvent::Char('y')}, keys::kAltD));
  ExpectGames({games[1], games[2]}, f.Saved());
}

TEST(DeleteGame, TheBoxShowsOverTheListWithItsShadow) {
  FlowFixture f(GamesWithCodes());
  f.Browse(AtRow(3, {KeyEvent::Char('n')}, keys::kAltD));
  testing::ExpectGolden(f.terminal.AtKey(3), "delete_confirm_box");
}

}  // namespace
}  // namespace cheatfolio
