/*
 * Drives a Console over a headless terminal and checks the cells, cursor, colours and events that
 * result. Windows and the cursor checks use screen coordinates counted from 1, while MoveCursor,
 * WhereX and WhereY count from the window's top left. Output changes the console's own screen
 * image; the terminal receives a copy when a key is read or a pause begins. Tests about limits
 * paint a pattern first, so that a stray write outside the expected area shows up.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"
#include "screen/screen_checks.h"
#include "support/screen_text.h"

namespace cheatfolio {
namespace {

using testing::ExpectCursorAt;
using testing::ExpectRun;
using testing::ExpectUnchangedOutside;
using testing::PaintPattern;
using testing::RowText;

// Gives each test a fresh console. The same terminal fills both constructor arguments, so keys,
// shown screens and logged sounds meet in one object, and it is declared first because the console
// refers to it.
class ConsoleTest : public ::testing::Test {
 protected:
  HeadlessTerminal terminal;
  Console console{terminal, terminal};
};

TEST_F(ConsoleTest, StartsBlankLightGreyOnBlackWithTheWholeScreenAsWindow) {
  EXPECT_EQ(7, console.TextColour());
  EXPECT_EQ(0, console.Background());
  EXPECT_EQ((TextWindow{1, 1, 80, 25}), console.Window());
  ExpectCursorAt(console, 1, 1);
  for (const Cell& cell : console.Screen().cells) EXPECT_EQ((Cell{' ', 7, 0}), cell);
  EXPECT_TRUE(console.Screen().cursorVisible);
}

// The window is five columns wide, so "abcdefg" splits into "abcde" and "fg". The cursor then
// stands at column 3, row 2 of the window, which is (12, 6) on the screen.
TEST_F(ConsoleTest, TextWrapsAtTheWindowsRightEdge) {
  const ScreenImage before = PaintPattern(console);
  console.SetWindow(10, 5, 14, 7);
  console.SetTextColour(14);
  console.SetBackground(1);
  console.WriteText("abcdefg");
  ExpectRun(console.Screen(), 10, 5, "abcde", 14, 1);
  ExpectRun(console.Screen(), 10, 6, "fg", 14, 1);
  EXPECT_EQ(3, console.WhereX());
  EXPECT_EQ(2, console.WhereY());
  ExpectUnchangedOutside(before, console.Screen(), {{10, 5, 14, 5}, {10, 6, 11, 6}});
}

// Five characters fill the row exactly. The cursor moves to the next row with the fifth one and
// does not wait for a sixth, and EndLine has to allow for that.
TEST_F(ConsoleTest, WritingAtTheRightEdgeWrapsAtOnce) {
  console.SetWindow(10, 5, 14, 7);
  console.WriteText("abcde");
  ExpectCursorAt(console, 10, 6);
}

TEST_F(ConsoleTest, ScrollingMovesOnlyTheWindowsCellsAndBlanksTheNewRowInTheCurrentColours) {
  // This is a copy, so it keeps the painted screen while the console goes on changing.
  const ScreenImage before = PaintPattern(console);
  console.SetWindow(10, 5, 14, 7);
  console.SetTextColour(14);
  console.SetBackground(1);
  // Fourteen characters leave one of the window's 15 cells free, so nothing has scrolled yet and
  // the colours can still change before the last cell is filled.
  console.WriteText("AAAAABBBBBCCCC");
  console.SetTextColour(4);
  console.SetBackground(2);
  console.WriteText("C");  // fills the bottom-right cell: the window scrolls up one row
  const ScreenImage& after = console.Screen();
  ExpectRun(after, 10, 5, "BBBBB", 14, 1);
  ExpectRun(after, 10, 6, "CCCC", 14, 1);
  ExpectRun(after, 14, 6, "C", 4, 2);
  // The new row takes the colours in force when the scroll happens, 4 on 2, while the rows that
  // moved up keep the 14 on 1 they were written in.
  ExpectRun(after, 10, 7, "     ", 4, 2);
  ExpectUnchangedOutside(before, after, {{10, 5, 14, 7}});
  ExpectCursorAt(console, 10, 7);
}

// "bottom" ends at column 6 of row 25. The line feed moves it to row 24 and leaves the cursor at
// column 7, because a line feed alone does not return to column 1.
TEST_F(ConsoleTest, ScrollingTheWholeScreenDropsTheTopRow) {
  console.WriteText("top");
  console.MoveCursor(1, 25);
  console.WriteText("bottom\n");
  EXPECT_EQ(RowText(console.Screen(), 24, 1, 6), "bottom");
  EXPECT_EQ(RowText(console.Screen(), 1, 1, 3), "   ");
  ExpectCursorAt(console, 7, 25);
}

struct WindowCase {
  int x1, y1, x2, y2;
};

// A refused window must leave both the old window and the cursor alone. A window partly off the
// screen is refused whole and not cut to fit.
TEST_F(ConsoleTest, InvalidWindowsAreIgnored) {
  const std::vector<WindowCase> cases = {
      {21, 5, 20, 10},  // x1 > x2
      {10, 11, 20, 10},  // y1 > y2
      {0, 5, 20, 10},    // column below 1
      {10, 0, 20, 10},   // row below 1
      {10, 5, 81, 10},   // off the right of the screen
      {10, 5, 20, 26},   // off the bottom
      {81, 5, 81, 10},   // wholly off the screen
      {-3, -3, -1, -1},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    // Sets a known window and cursor for every case. Position (3, 2) inside a window that starts
    // at (10, 5) is (12, 6) on the screen, which is what the check after the bad call expects.
    console.SetWindow(10, 5, 20, 10);
    console.MoveCursor(3, 2);
    console.SetWindow(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ((TextWindow{10, 5, 20, 10}), console.Window());
    ExpectCursorAt(console, 12, 6);
  }
}

TEST_F(ConsoleTest, AValidWindowPutsTheCursorAtItsTopLeft) {
  console.SetWindow(10, 5, 20, 10);
  console.MoveCursor(3, 2);
  // A window of a single cell is valid: the left edge may equal the right and the top may equal
  // the bottom.
  console.SetWindow(30, 2, 30, 2);
  EXPECT_EQ((TextWindow{30, 2, 30, 2}), console.Window());
  ExpectCursorAt(console, 30, 2);
  EXPECT_EQ(1, console.WhereX());
  EXPECT_EQ(1, console.WhereY());
  console.SetWindow(1, 1, 80, 25);
  ExpectCursorAt(console, 1, 1);
}

// One move, given relative to the window, and the screen position expected after it.
struct MoveCase {
  int x, y;
  int column, row;  // where the cursor is afterwards, on the screen
};

TEST_F(ConsoleTest, MovesAreWindowRelativeAndIgnoredOutsideTheWindow) {
  // The window (10, 5)-(20, 10) is 11 columns by 6 rows; the cursor starts at (2, 2) inside it.
  const std::vector<MoveCase> cases = {
      {1, 1, 10, 5},  {11, 6, 20, 10}, {5, 3, 14, 7},  {0, 1, 11, 6},   {1, 0, 11, 6},
      {12, 1, 11, 6}, {1, 7, 11, 6},   {-1, -1, 11, 6}, {12, 7, 11, 6}, {80, 25, 11, 6},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "MoveCursor(" << c.x << ", " << c.y << ")");
    console.SetWindow(10, 5, 20, 10);
    console.MoveCursor(2, 2);
    // A valid move adds the window's origin less one: (11, 6) gives 10 + 11 - 1 = 20 and 5 + 6 - 1
    // = 10, the last cell. Targets outside the window, such as (12, 1), are dropped and not
    // clamped, so the cursor stays at (11, 6).
    console.MoveCursor(c.x, c.y);
    ExpectCursorAt(console, c.column, c.row);
  }
}

TEST_F(ConsoleTest, ClearWindowBlanksOnlyTheWindowInTheCurrentColours) {
  const ScreenImage before = PaintPattern(console);
  console.SetWindow(10, 5, 20, 10);
  // Moves the cursor off the corner first, so the final check shows that clearing brings it back
  // to the top left.
  console.MoveCursor(4, 4);
  console.SetTextColour(15);
  console.SetBackground(4);
  console.ClearWindow();
  for (int row = 5; row <= 10; ++row) ExpectRun(console.Screen(), 10, row, std::string(11, ' '), 15, 4);
  ExpectUnchangedOutside(before, console.Screen(), {{10, 5, 20, 10}});
  ExpectCursorAt(console, 10, 5);
}

struct ControlCase {
  const char* name;
  std::string text;     // written into the window (10, 5)-(20, 7) from its top left
  int column, row;      // the cursor afterwards, on the screen
  std::string row5;     // the window's first row afterwards
  std::string row6;
};

// Backspace moves the cursor without erasing, and line feed and carriage return each do only half
// of a new line. In "a\n\nb\nc" the b lands on row 7 at column 11; the third line feed scrolls it
// to row 6, and c follows at column 12, leaving the cursor at 13.
TEST_F(ConsoleTest, ControlCharactersMoveTheCursorWithinTheWindow) {
  const std::vector<ControlCase> cases = {
      {"backspace steps left", "abc\b", 12, 5, "abc        ", "           "},
      {"backspace then a character overwrites", "abc\bX", 13, 5, "abX        ", "           "},
      {"backspace stops at the left edge", "a\b\b\bX", 11, 5, "X          ", "           "},
      {"backspace does not go up a row", "abcdefghijkl\b\b", 10, 6, "abcdefghijk", "l          "},
      {"line feed keeps the column", "abc\nd", 14, 6, "abc        ", "   d       "},
      {"carriage return goes to the first column", "abc\rX", 11, 5, "Xbc        ", "           "},
      {"return and line feed start a row", "abc\r\nd", 11, 6, "abc        ", "d          "},
      {"line feed on the bottom row scrolls", "a\n\nb\nc", 13, 7, "           ", " b         "},
      {"bell leaves cursor and cells", "ab\a", 12, 5, "ab         ", "           "},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    console.SetWindow(10, 5, 20, 7);
    // The cases share one console, so the cells of the previous case must be blanked before the
    // rows are compared.
    console.ClearWindow();
    console.WriteText(c.text);
    ExpectCursorAt(console, c.column, c.row);
    EXPECT_EQ(c.row5, RowText(console.Screen(), 5, 10, 20));
    EXPECT_EQ(c.row6, RowText(console.Screen(), 6, 10, 20));
  }
}

TEST_F(ConsoleTest, LineFeedAtTheBottomScrollsInABlankRowInTheCurrentColours) {
  console.SetWindow(10, 5, 20, 6);
  console.WriteText("abc\r\ndef");
  // Changing the background between the text and the line feed tells the two apart: "def" moves up
  // with its black background, and only the row scrolled in is on colour 4.
  console.SetBackground(4);
  console.WriteText("\n");
  ExpectRun(console.Screen(), 10, 5, "def", 7, 0);
  ExpectRun(console.Screen(), 10, 6, std::string(11, ' '), 7, 4);
  ExpectCursorAt(console, 13, 6);
}

// The bell is passed to the terminal as an event and takes no cell, so a and b end up side by
// side.
TEST_F(ConsoleTest, BellIsSoundedAndWritesNothing) {
  console.WriteText("a\ab");
  EXPECT_EQ(std::vector<std::string>{"bell"}, terminal.Events());
  EXPECT_EQ("ab ", RowText(console.Screen(), 1, 1, 3));
}

// Text from a file or typed into a page: the four bytes that WriteText obeys are cells too, and
// the wrap at the edge is WriteText's.
TEST_F(ConsoleTest, WriteGlyphsDrawsControlBytesAsCharacters) {
  // The window is six columns wide: the first six bytes fill row 5, control bytes included, and c
  // wraps to row 6.
  console.SetWindow(10, 5, 15, 6);
  console.WriteGlyphs("a\a\b\n\rbc");
  const std::string cells = {'a', '\a', '\b', '\n', '\r', 'b'};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(static_cast<std::uint8_t>(cells[i]), console.Screen().At(10 + static_cast<int>(i), 5).ch) << i;
  }
  EXPECT_EQ('c', console.Screen().At(10, 6).ch);
  ExpectCursorAt(console, 11, 6);
  EXPECT_TRUE(terminal.Events().empty());
  // With c already in the first column, five more characters fill the bottom row, which wraps and
  // scrolls it up to row 5.
  console.WriteGlyphs("defgh");
  console.EndLine();
  ExpectCursorAt(console, 10, 6);  // the full row wrapped and scrolled; no empty row follows
  EXPECT_EQ("cdefgh", RowText(console.Screen(), 5, 10, 15));
}

TEST_F(ConsoleTest, WriteLineEndsTheLine) {
  console.SetWindow(5, 3, 20, 10);
  // Column 4, row 2 of this window is (8, 4) on the screen. Ending the line goes back to the
  // window's left edge at column 5, not to the column where the text began.
  console.MoveCursor(4, 2);
  console.WriteLine("xy");
  EXPECT_EQ("xy", RowText(console.Screen(), 4, 8, 9));
  ExpectCursorAt(console, 5, 5);
}

// The position alone cannot tell EndLine what to do. After ten characters the cursor is already at
// column 1 of row 2, so EndLine stays there; after an explicit move to that same cell it goes on
// to row 3. The console therefore has to remember that a wrap has just happened: another character
// or a move ends that state, and a bell does not.
TEST_F(ConsoleTest, EndLineAddsNoEmptyRowRightAfterAFullRow) {
  struct Case {
    const char* what;
    std::function<void(Console&)> before;
    int row;  // the cursor's row after EndLine, at column 1 of the window (3, 2)-(12, 6)
  };
  const Case cases[] = {
      {"after a short text", [](Console& c) { c.WriteText("abc"); }, 2},
      {"after a full row", [](Console& c) { c.WriteText("0123456789"); }, 2},
      {"after a full row and a character", [](Console& c) { c.WriteText("0123456789x"); }, 3},
      {"after a full row and a move", [](Console& c) { c.WriteText("0123456789"); c.MoveCursor(1, 2); }, 3},
      {"after a full row and a bell", [](Console& c) { c.WriteText("0123456789\a"); }, 2},
      {"on an empty row", [](Console&) {}, 2},
  };
  for (const Case& c : cases) {
    HeadlessTerminal script;
    // A new console for each case keeps a wrap remembered from one case out of the next.
    Console fresh(script, script);
    fresh.SetWindow(3, 2, 12, 6);
    c.before(fresh);
    fresh.EndLine();
    EXPECT_EQ(1, fresh.WhereX()) << c.what;
    EXPECT_EQ(c.row, fresh.WhereY()) << c.what;
  }
}

// Colours apply to characters written later; the cell already holding a keeps 14 on 1.
TEST_F(ConsoleTest, TextTakesTheCurrentColours) {
  console.SetTextColour(14);
  console.SetBackground(1);
  console.WriteText("a");
  console.SetTextColour(15);
  console.SetBackground(4);
  console.WriteText("b");
  ExpectRun(console.Screen(), 1, 1, "a", 14, 1);
  ExpectRun(console.Screen(), 2, 1, "b", 15, 4);
  EXPECT_EQ(15, console.TextColour());
  EXPECT_EQ(4, console.Background());
}

TEST_F(ConsoleTest, AnExtendedKeyGivesZeroThenItsScanCode) {
  terminal.Key(KeyEvent::Char('a')).Key(keys::kUp).Key(KeyEvent::Char('b'));
  EXPECT_EQ('a', console.GetKey());
  EXPECT_EQ(0, console.GetKey());
  // The log grows when a key is read, so an unchanged size after the next GetKey shows that the
  // scan code was held by the console and not fetched.
  const std::size_t keysRead = terminal.Events().size();
  EXPECT_EQ(scan::kUp, console.GetKey());
  EXPECT_EQ(keysRead, terminal.Events().size()) << "the scan code comes without another key read";
  EXPECT_EQ('b', console.GetKey());
  EXPECT_EQ(0u, terminal.KeysLeft());
}

TEST_F(ConsoleTest, ANulCharacterKeyStillComesWithAScanCode) {
  // A terminal sends NUL for Ctrl-Space or Ctrl-2; the PC reports Ctrl-2 as extended key 3. A
  // zero without a scan code behind it would swallow the next key.
  terminal.Key(KeyEvent::Char(0)).Key(KeyEvent::Char('a'));
  EXPECT_EQ(0, console.GetKey());
  // The scan code 3 is supplied by the console, since the queued event carried only a zero
  // character. The a behind it must still arrive as a key of its own.
  EXPECT_EQ(3, console.GetKey());
  EXPECT_EQ('a', console.GetKey());
}

// Writing alone does not reach the terminal. Each GetKey hands over the screen as it stands, once,
// so the user sees all earlier output before being asked for a key.
TEST_F(ConsoleTest, TheScreenIsPresentedBeforeEachKeyRead) {
  terminal.Type("xy");
  console.WriteText("1");
  console.GetKey();
  EXPECT_EQ(1, terminal.Presents());
  EXPECT_EQ("1 ", RowText(terminal.Shown(), 1, 1, 2));
  console.WriteText("2");
  console.GetKey();
  EXPECT_EQ(2, terminal.Presents());
  EXPECT_EQ("12", RowText(terminal.Shown(), 1, 1, 2));
  EXPECT_EQ(3, terminal.Shown().cursorColumn);
}

TEST_F(ConsoleTest, TonesAtOrBelowEighteenHertzAreIgnored) {
  // 18 is the highest pitch that is dropped and 19 the lowest that sounds; zero and negative
  // values are dropped as well.
  for (const int hertz : {-1, 0, 18, 19, 440}) console.Tone(hertz);
  console.Silence();
  EXPECT_EQ((std::vector<std::string>{"tone 19", "tone 440", "silence"}), terminal.Events());
}

// A pause shows pending output first, just as a key read does; otherwise the text would stay
// unseen for the whole wait.
TEST_F(ConsoleTest, APausePresentsTheScreenAndIsLogged) {
  console.WriteText("z");
  console.Pause(250);
  EXPECT_EQ(std::vector<std::string>{"pause 250"}, terminal.Events());
  EXPECT_EQ(1, terminal.Presents());
  EXPECT_EQ("z", RowText(terminal.Shown(), 1, 1, 1));
}

// This output ignores the window and the console's colours. It starts at the cursor, (12, 11) on
// the screen, and its 31 characters run on to column 42, past the window's right edge at 20, each
// cell keeping the colours it had.
TEST_F(ConsoleTest, StandardOutputWritesOverTheWholeScreenInTheColoursThere) {
  const ScreenImage before = PaintPattern(console);
  console.SetWindow(10, 10, 20, 12);
  console.SetTextColour(14);
  console.SetBackground(1);
  console.MoveCursor(3, 2);
  console.WriteStandardOutput("Runtime error 002 at 0001:0002.\r\n");
  ExpectRun(console.Screen(), 12, 11, "Runtime error 002 at 0001:0002.", testing::kPatternForeground,
            testing::kPatternBackground);
  ExpectUnchangedOutside(before, console.Screen(), {{12, 11, 42, 11}});
  // The line end returns to column 1 of the screen, not of the window, which leaves the cursor
  // outside the window. The next ordinary write has to cope with that.
  ExpectCursorAt(console, 1, 12);
  // The console's own output comes back inside its window, at the nearest cell.
  console.WriteText("x");
  ExpectRun(console.Screen(), 10, 12, "x", 14, 1);
}

TEST_F(ConsoleTest, StandardOutputScrollsTheWholeScreenAtTheBottom) {
  PaintPattern(console);
  const std::string row3 = RowText(console.Screen(), 3);
  console.MoveCursor(70, 25);
  // The eleventh character fills column 80 and wraps, scrolling once; the line end scrolls again.
  console.WriteStandardOutput("0123456789AB\r\n");
  // Two scrolls bring row 3 up to row 1. The text that began on row 25 ends on row 23, and the B
  // that wrapped ends on row 24.
  EXPECT_EQ(row3, RowText(console.Screen(), 1));
  EXPECT_EQ("0123456789A", RowText(console.Screen(), 23, 70, 80));
  EXPECT_EQ("B", RowText(console.Screen(), 24, 1, 1));
  ExpectRun(console.Screen(), 2, 24, std::string(79, ' '), 7, 0);
  ExpectRun(console.Screen(), 1, 25, std::string(80, ' '), 7, 0);
  ExpectCursorAt(console, 1, 25);
}

}  // namespace
}  // namespace cheatfolio
