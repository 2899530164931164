/*
 * Feeds scripted keys to the game list and checks the screen it leaves, the flows it called and
 * the keys it consumed. LoggingCommands stands in for view, add, edit and delete, and Received
 * turns what a flow got into a string that a test can compare. ExpectList works out the rows from
 * the fixture's games vector, so that vector has to match the file on disk: the logging delete
 * shortens both, and a test that builds its file by hand fills the vector too.
 */
#include "app/browse_games.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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
using testing::ListRow;
using testing::RedColumns;
using testing::RedRows;

// Forty games are more than the 21 rows and make the list scroll; the other collections fit on one
// screen.
enum class Collection { kEmpty, kOne, kFive, kForty, kInitials };

std::vector<GameRecord> GamesOf(Collection collection) {
  switch (collection) {
    case Collection::kEmpty:
      return {};
    case Collection::kOne:
      return testing::NumberedGames(1);
    case Collection::kFive:
      return testing::NumberedGames(5);
    case Collection::kForty:
      return testing::NumberedGames(40);
    case Collection::kInitials:
      // Sorted, with an empty name, a digit and gaps between the initials. C has no game of its
      // own, so the search goes on to Delta, record 4 on row 5.
      return testing::NamedGames({"", "1942", "Alpha", "Bravo", "Delta", "Echo", "Papa"});
  }
  // Reached by no enumerator, since each returns above; it gives the function a value on every
  // path.
  return {};
}

// What a flow was given: its name argument, the record CurrentGame held, and whether an edit or
// delete got CurrentGame's own Name rather than a copy.
std::string Received(const ListFixture& f, const std::string& what, const Line78& name, bool byReference) {
  std::string entry = what + " \"" + std::string(name.Text()) + "\"";
  for (std::size_t i = 0; i < f.games.size(); ++i) {
    // Whole records are compared, not names, so a CurrentGame that matches no game leaves the
    // entry without a record number and the expected string differs.
    if (std::memcmp(&f.state.CurrentGame, &f.games[i], kRecordSize) == 0) entry += " record " + std::to_string(i);
  }
  // Equal text would not show a copy, so the addresses are compared. View takes its name by value
  // and passes false here.
  if (byReference && &name != &f.state.CurrentGame.Name) entry += " (a copy)";
  return entry;
}

// Flows that log what they are given and wipe the screen as a real flow does; the delete removes
// the last game of the file, whatever it is given.
GameCommands LoggingCommands(ListFixture& f, std::vector<std::string>& log) {
  return {
      [&](ProgramState& state, Line78 name) {
        log.push_back(Received(f, "view", name, false));
        ResetScreen(state.console);
      },
      [&](ProgramState& state) {
        log.push_back("add");
        ResetScreen(state.console);
      },
      [&](ProgramState& state, Line78& name) {
        log.push_back(Received(f, "edit", name, true));
        ResetScreen(state.console);
      },
      [&](ProgramState& state, Line78& name) {
        // Logged before the last game is dropped: Received looks CurrentGame up in the games
        // vector, and after the pop the deleted record would have no match there.
        log.push_back(Received(f, "delete", name, true));
        f.games.pop_back();
        testing::WriteGameFile(kGameFileName, f.games);
        ResetScreen(state.console);
      },
  };
}

std::string Padded(std::string_view text, std::size_t width) {
  // resize also cuts, so a name longer than the width is compared by its first characters.
  std::string out(text);
  out.resize(width, ' ');
  return out;
}

// Every row shows the game at Selected - CursorRow + row (or is blank past the end), and exactly
// the cursor row is red, over all 78 columns, when it holds a game.
void ExpectList(const ListFixture& f, const ScreenImage& screen, int cursorRow, RecordNumber selected) {
  const RecordNumber count = static_cast<RecordNumber>(f.games.size());
  // The record on row 1. With the cursor on row 21 and record 39 selected it is 19, so row 21
  // shows 19 + 21 - 1 = 39. The selection must be at least cursorRow - 1, or the first rows would
  // index the games with a negative number.
  const RecordNumber first = selected - cursorRow + 1;
  for (int row = 1; row <= kListRows; ++row) {
    const RecordNumber record = first + row - 1;
    // List row 1 lies on screen row 2, and the name fills columns 2 to 26. Comparing the padded 25
    // columns also catches letters left over from a longer name drawn there before.
    const std::string shown = testing::RowText(screen, row + 1, 2, 26);
    if (record < count) {
      EXPECT_EQ(Padded(f.games[static_cast<std::size_t>(record)].Name.Text(), 25), shown) << "row " << row;
    } else {
      EXPECT_EQ(std::string(78, ' '), ListRow(screen, row)) << "row " << row;
    }
  }
  const bool onGame = selected < count;
  // After the last game is deleted the selection can equal the count; then no row at all may be
  // red.
  EXPECT_EQ(onGame ? std::vector<int>{cursorRow} : std::vector<int>{}, RedRows(screen));
  if (onGame) {
    EXPECT_EQ("1-78", RedColumns(screen, cursorRow));
  }
}

std::vector<KeyEvent> Repeat(KeyEvent key, int times) { return std::vector<KeyEvent>(static_cast<std::size_t>(times), key); }

TEST(GameList, Navigation) {
  using namespace keys;
  // Records count from 0, so the fifth game is record 4. Cases that press Alt-D again past the end
  // expect this same single entry, which shows that the second press ran nothing.
  const std::vector<std::string> deletedFive = {"delete \"GAME 0005\" record 4"};
  struct Case {
    const char* what;
    Collection games;
    std::vector<KeyEvent> keys;
    // Rows count from 1 and records from 0: in a list that has not scrolled, selected is cursorRow
    // - 1.
    int cursorRow;
    RecordNumber selected;
    std::vector<std::string> calls;
  };
  // A trace through forty games: PgDn goes from record 0 to 21, a second one stops at 39 instead
  // of 42, both on row 21; PgUp then gives 39 - 21 = 18 on row 1, and Up from there scrolls to 17.
  const Case cases[] = {
      {"empty file: blank rows", Collection::kEmpty, {}, 1, 0, {}},
      {"empty file: moves and letters change nothing", Collection::kEmpty, {kDown, kPgDn, kUp, kPgUp, Letter('A')}, 1, 0, {}},
      {"empty file: no game to open, edit or delete; add runs", Collection::kEmpty, {kEnter, kAltE, kAltD, kAltA}, 1, 0, {"add"}},
      {"one game: Down stays", Collection::kOne, {kDown}, 1, 0, {}},
      {"short list: PgDn to the last game, the row left is repainted", Collection::kFive, {kPgDn}, 5, 4, {}},
      {"short list: PgDn from row 2", Collection::kFive, {kDown, kPgDn}, 5, 4, {}},
      {"short list: PgUp back to the top", Collection::kFive, {kPgDn, kPgUp}, 1, 0, {}},
      {"Down to row 21", Collection::kForty, Repeat(kDown, 20), 21, 20, {}},
      {"Down on row 21 scrolls up one game", Collection::kForty, Repeat(kDown, 21), 21, 21, {}},
      {"PgDn moves 21 games", Collection::kForty, {kPgDn}, 21, 21, {}},
      {"PgDn stops at the last game", Collection::kForty, {kPgDn, kPgDn}, 21, 39, {}},
      {"Down on the last game only redraws", Collection::kForty, {kPgDn, kPgDn, kDown}, 21, 39, {}},
      {"Up from row 21", Collection::kForty, {kPgDn, kUp}, 20, 20, {}},
      {"PgUp lowers the selection by 21 onto row 1", Collection::kForty, {kPgDn, kPgDn, kPgUp}, 1, 18, {}},
      {"Up on row 1 scrolls down one game", Collection::kForty, {kPgDn, kPgDn, kPgUp, kUp}, 1, 17, {}},
      {"Up on the first game", Collection::kForty, {kUp}, 1, 0, {}},
      {"letter beyond every name: the last game", Collection::kForty, {Letter('H')}, 21, 39, {}},
      {"lower-case letter of the first game", Collection::kForty, {kPgDn, Letter('g')}, 1, 0, {}},
      {"letter passes over an empty name and a digit", Collection::kInitials, {Letter('a')}, 3, 2, {}},
      {"letter with no game of its own: the next initial", Collection::kInitials, {Letter('C')}, 5, 4, {}},
      {"letter beyond every name in a short list", Collection::kInitials, {Letter('Z')}, 7, 6, {}},
      {"a digit is no command", Collection::kInitials, {kDown, Letter('1')}, 2, 1, {}},
      {"an extended key never ends the list, not even scan code 27", Collection::kInitials,
       {KeyEvent::Extended(27), kDown}, 2, 1, {}},
      {"help dismissed with Down: its scan code 80 acts as P", Collection::kInitials, {Letter('?'), kDown}, 7, 6, {}},
      {"F1 and Alt-H show help; the cursor stays", Collection::kInitials,
       {kDown, kF1, Letter('x'), kAltH, Letter('x')}, 2, 1, {}},
      {"Enter views the game under the cursor", Collection::kFive, {kDown, kDown, kEnter}, 3, 2,
       {"view \"GAME 0003\" record 2"}},
      {"Alt-E edits it", Collection::kFive, {kDown, kAltE}, 2, 1, {"edit \"GAME 0002\" record 1"}},
      {"Alt-A adds", Collection::kFive, {kDown, kAltA}, 2, 1, {"add"}},
      {"deleting the last game leaves the cursor past the end", Collection::kFive, {kPgDn, kAltD}, 5, 4, deletedFive},
      {"no game under the cursor: Enter, Alt-E, Alt-D do nothing", Collection::kFive,
       {kPgDn, kAltD, kEnter, kAltE, kAltD, kDown}, 5, 4, deletedFive},
      {"Up brings the cursor back onto a game", Collection::kFive, {kPgDn, kAltD, kUp}, 4, 3, deletedFive},
      {"a letter brings it back", Collection::kFive, {kPgDn, kAltD, Letter('G')}, 1, 0, deletedFive},
      {"a scrolled list after deleting its last game", Collection::kForty, {kPgDn, kPgDn, kAltD}, 21, 39,
       {"delete \"GAME 0040\" record 39"}},
      // Down then moves the cursor row but not the selection, so the list shifts by one game: every
      // row is drawn again, or rows 1 to 19 would still show the games of the list before.
      {"Up and Down after deleting the last game of a scrolled list", Collection::kForty,
       {kPgDn, kPgDn, kAltD, kUp, kDown}, 21, 38, {"delete \"GAME 0040\" record 39"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case, because the logging delete rewrites the game file.
    ListFixture f(GamesOf(c.games));
    std::vector<std::string> calls;
    const ScreenImage screen = f.Browse(c.keys, LoggingCommands(f, calls));
    ExpectList(f, screen, c.cursorRow, c.selected);
    EXPECT_EQ(c.calls, calls);
    // A list that ended too early, say on the extended key with scan code 27, would leave the keys
    // after it unread.
    EXPECT_EQ(0u, f.terminal.KeysLeft());
    EXPECT_FALSE(f.state.GameFile.IsOpen());
  }
}

TEST(GameList, CountsBeyond32767) {
  // 32769 records of empty names (a sparse file of zeros), then one game: a letter passes over
  // every empty name and lands on record 32769.
  constexpr RecordNumber kEmptyNames = 32769;
  // 32769 is past 32767, the largest signed 16-bit number, so a record number kept in 16 bits
  // would go wrong here.
  ListFixture f({});
  // Growing the empty file fills it with zeros without writing them. The count is widened before
  // the multiplication so that the size is computed in the wide type.
  std::filesystem::resize_file(kGameFileName, static_cast<std::uintmax_t>(kEmptyNames) * kRecordSize);
  const GameRecord last = testing::MakeGame({"Zulu", "Co", "Type", "PC", {}, {}});
  // Append mode puts the record behind the zeros, at index 32769. The temporary stream closes at
  // the end of the statement, so the bytes are in the file before the list reads it.
  std::ofstream(kGameFileName, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(&last), sizeof last);
  std::vector<std::string> calls;
  // The fixture knows nothing of a file built by hand; Received and ExpectList need the same
  // records here.
  f.games.assign(static_cast<std::size_t>(kEmptyNames), GameRecord{});
  f.games.push_back(last);
  const ScreenImage screen = f.Browse({Letter('A'), keys::kEnter}, LoggingCommands(f, calls));
  // Row 1 is then record 32769 - 21 + 1 = 32749, so twenty empty names stand above the one game.
  ExpectList(f, screen, 21, kEmptyNames);
  EXPECT_EQ(std::vector<std::string>{"view \"Zulu\" record 32769"}, calls);
}

GameRecord LongFieldsGame() {
  // The name has 30 characters and the systems field 14, both beyond what a row shows.
  return testing::MakeGame({"The Extraordinary Adventure 30", "Short Co", "Shooter", "PC, Amiga, C64", {}, {}});
}

TEST(GameList, RowTextCutsNameTo25AndSystemsTo9) {
  ListFixture f({LongFieldsGame()});
  const ScreenImage screen = f.Browse({});
  EXPECT_EQ("The Extraordinary Adventu│ Short Co           │ Shooter            │ PC, Amiga", ListRow(screen, 1));
  // The separators follow from the widths: 25 columns of name from column 2 end at 26, and each of
  // the next two fields takes 20 columns. Their cells hold code page 437's vertical bar, 179.
  for (const int column : {27, 48, 69}) {
    EXPECT_EQ(179, screen.At(column, 2).ch) << column;
  }
}

// A name with a line feed or a carriage return in it stays on its own row, byte for byte.
TEST(GameList, ControlBytesInAFieldStayOnTheirRow) {
  ListFixture list(testing::NamedGames({"A\nB", "C\rD", "E\aF"}));
  const ScreenImage screen = list.Browse({});
  const std::string names[] = {"A\nB", "C\rD", "E\aF"};
  for (int row = 1; row <= 3; ++row) {
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(static_cast<std::uint8_t>(names[row - 1][i]), screen.At(2 + static_cast<int>(i), 1 + row).ch)
          << "row " << row;
    }
    // Column 5 is the first after a three-byte name; a blank there shows that no byte was widened
    // or moved.
    EXPECT_EQ(' ', screen.At(5, 1 + row).ch) << "row " << row;
  }
  EXPECT_EQ(std::vector<int>{1}, RedRows(screen));
  // The bell byte in the third name has to be drawn as a cell and not sounded.
  for (const std::string& event : list.terminal.Events()) EXPECT_NE("bell", event);
}

TEST(GameList, Screens) {
  struct Case {
    const char* golden;
    std::vector<GameRecord> games;
    std::vector<KeyEvent> keys;
  };
  const Case cases[] = {
      {"list_empty", {}, {}},
      {"list_one_long_fields", {LongFieldsGame()}, {}},
      {"list_21_cursor_row_3", testing::NumberedGames(21), {keys::kDown, keys::kDown}},
      {"list_40_after_pgdn", testing::NumberedGames(40), {keys::kPgDn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    ListFixture f(c.games);
    testing::ExpectGolden(f.Browse(c.keys), c.golden);
  }
}

TEST(GameList, HelpBoxWithItsShadow) {
  ListFixture f(testing::NumberedGames(21));
  const ScreenImage afterHelp = f.Browse({Letter('?'), Letter('x')});
  // The box is gone by the time Browse returns, so its picture is the screen kept when the list
  // waited for the second key.
  testing::ExpectGolden(f.terminal.AtKey(1), "list_help");
  // The key that dismisses the box is thrown away; the list is drawn again whole.
  ExpectList(f, afterHelp, 1, 0);
}

}  // namespace
}  // namespace cheatfolio
