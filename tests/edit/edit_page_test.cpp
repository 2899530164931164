/*
 * Checks the page editor at two levels. Table cases pass keys straight to ApplyKey and compare the
 * resulting page text, cursor position and view, with no console involved. The EditPage tests
 * instead queue a whole key script on a recording terminal, let the editor run until a key ends
 * it, and then look at the screen as it stood when a given key was read. Screen expectations are
 * built from the page the editor has just changed, so page and picture are compared with each
 * other. Small helpers build pages and scripts for both levels, and a script must contain a key
 * that ends editing.
 */
#include "edit/edit_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "screen/furniture.h"
#include "screen/pc_keys.h"
#include "support/recording.h"
#include "support/screen_text.h"

namespace cheatfolio {
namespace {

using testing::ExpectGolden;
using testing::RecordingTerminal;
using testing::RowText;

// Columns 2 to 79 make 78 cells, exactly one for each character of a full line. Window column c is
// therefore screen column kWindowLeft + c - 1, and rows are converted in the same way.
constexpr int kWindowLeft = 2;   // screen column of window column 1
constexpr int kWindowTop = 2;    // screen row of window row 1
constexpr int kWindowRight = 79;

// Lines not given stay empty because the page is value-initialised. The index is not checked, so a
// test must pass no more lines than a page holds.
TextPage PageOf(const std::vector<std::string>& lines) {
  TextPage page{};
  for (std::size_t i = 0; i < lines.size(); ++i) page.lines[i].Assign(lines[i]);
  return page;
}

// Text() stops at a line's length, so comparisons through this helper ignore bytes left behind the
// end of a line.
std::vector<std::string> LinesOf(const TextPage& page) {
  std::vector<std::string> lines;
  for (const Line78& line : page.lines) lines.emplace_back(line.Text());
  return lines;
}

// Every page line, from `lines` and empty after them.
std::vector<std::string> AllLines(std::vector<std::string> lines) {
  // Brings a short list up to the size LinesOf returns, so that a stray change on a line the test
  // did not mention also fails the comparison.
  lines.resize(kPageLines);
  return lines;
}

// a to z over and over, so that every position of a long line tells which character is there.
std::string Letters(std::size_t count) {
  std::string text;
  // The index counts from 0, so the 77th character is 'y' (76 % 26 = 24) and the 78th is 'z' (77 %
  // 26 = 25). The expected texts in the tests rely on these letters.
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// "Line 01" to "Line 25"; the line numbered `fullLine` padded with dots to the full 78.
std::vector<std::string> NumberedLines(int fullLine = 0) {
  std::vector<std::string> lines;
  for (int number = 1; number <= static_cast<int>(kPageLines); ++number) {
    char text[16];
    std::snprintf(text, sizeof text, "Line %02d", number);
    lines.emplace_back(text);
    // The default of 0 matches no line number, so no line is padded unless a test asks for it.
    if (number == fullLine) lines.back().resize(kLineCapacity, '.');
  }
  return lines;
}

// A page of nothing but `text` on line `number`.
std::vector<std::string> OnlyLine(std::size_t number, const std::string& text) {
  std::vector<std::string> lines(kPageLines);
  // Lines are numbered from 1, so 25 fills the last element and 0 would index outside the vector.
  lines[number - 1] = text;
  return lines;
}

std::vector<KeyEvent> Typed(const std::string& text) {
  std::vector<KeyEvent> keys;
  // The cast keeps bytes above 127 as codes from 128 to 255 where char is signed; without it they
  // would be negative before conversion.
  for (const char c : text) keys.push_back(KeyEvent::Char(static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<KeyEvent> Repeated(KeyEvent key, int times) { return std::vector<KeyEvent>(static_cast<std::size_t>(times), key); }

// Takes the first script by value and extends that copy, so calls can be nested and neither
// argument of the caller changes.
std::vector<KeyEvent> Then(std::vector<KeyEvent> first, const std::vector<KeyEvent>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct Spot {
  std::int16_t line, column, row, top;
};

struct KeyCase {
  const char* what;
  std::vector<std::string> lines;
  Spot start;
  std::vector<KeyEvent> keys;
  std::optional<std::vector<std::string>> after;  // the whole page; none when unchanged
  Spot end;
  // The code of the last key applied. For an extended key this is its scan code, so Extended('x')
  // and a typed 'x' both leave 'x' here.
  std::uint8_t lastKey;
};

TEST(EditorKeys, Table) {
  using namespace keys;
  // Left without a value on purpose: the comparison below then falls back to the starting lines,
  // so these cases still check the whole page.
  const std::optional<std::vector<std::string>> unchanged;
  // A line with no room left. Typing X at column 5 keeps the first 4 letters, adds X and then 73
  // of the old characters, which makes 78 again and loses the final 'z'.
  const std::string full = Letters(78);
  const KeyEvent x = KeyEvent::Char('x');
  // Spots are {line, column, row, top}.
  const KeyCase cases[] = {
      // Typing
      {"77 characters on an empty line move on; the 78th starts the next line",
       {}, {1, 1, 1, 1}, Typed(Letters(78)), AllLines({Letters(77), "z"}), {2, 2, 2, 1}, 'z'},
      {"typing inside a line moves on once column reaches 78",
       {Letters(77)}, {1, 77, 1, 1}, Typed("X"), AllLines({Letters(76) + "X" + "y"}), {2, 1, 2, 1}, 'X'},
      {"typing into a full line drops its last character",
       {full}, {1, 5, 1, 1}, Typed("X"), AllLines({Letters(4) + "X" + full.substr(4, 73)}), {1, 6, 1, 1}, 'X'},
      {"at column 78 after Right a character fills the line; later ones are dropped, column still grows",
       {Letters(77)}, {1, 77, 1, 1}, Then({kRight, kRight}, Typed("XYZ")), AllLines({Letters(77) + "X"}),
       {1, 81, 1, 1}, 'Z'},
      {"on line 25 typing goes on to column 78 and past it, dropping what the full line cannot take",
       {}, {25, 1, 21, 5}, Typed(Letters(80)), OnlyLine(25, Letters(78)), {25, 81, 21, 5}, 'b'},
      {"the column stops at its largest number: what typing drops never comes back in front of the line",
       OnlyLine(25, full), {25, 32760, 21, 5}, Typed("ABCDEFGHIJ"), unchanged, {25, 32767, 21, 5}, 'J'},
      {"a column below 1 counts as 1", {"abc"}, {1, 0, 1, 1}, {x}, AllLines({"xabc"}), {1, 1, 1, 1}, 'x'},
      {"a column beyond the end appends", {"abc"}, {1, 10, 1, 1}, {x}, AllLines({"abcx"}), {1, 11, 1, 1}, 'x'},
      {"control characters are typed in", {}, {1, 1, 1, 1},
       {KeyEvent::Char(9), KeyEvent::Char(1), KeyEvent::Char(127), KeyEvent::Char(255)},
       AllLines({"\t\x01\x7f\xff"}), {1, 5, 1, 1}, 255},
      {"End stands on the last character, so a character typed goes in front of it",
       {"abc"}, {1, 1, 1, 1}, {kEnd, x}, AllLines({"abxc"}), {1, 4, 1, 1}, 'x'},
      {"End on an empty line gives column 0; each character typed then goes first",
       {}, {1, 1, 1, 1}, {kEnd, KeyEvent::Char('a'), KeyEvent::Char('b')}, AllLines({"ba"}), {1, 2, 1, 1}, 'b'},
      // Enter
      {"Enter in the middle of a line splits nothing", {"abcdef", "ghi"}, {1, 4, 1, 1}, {kEnter}, unchanged,
       {2, 1, 2, 1}, 13},
      {"Enter on line 25 does nothing", OnlyLine(25, "end"), {25, 3, 21, 5}, {kEnter}, unchanged, {25, 3, 21, 5}, 13},
      // Deleting
      {"Backspace deletes the character before the cursor", {"abcdef"}, {1, 4, 1, 1}, {kBackspace},
       AllLines({"abdef"}), {1, 3, 1, 1}, 8},
      {"Backspace at column 1 goes after the line above; the next one deletes its last character",
       {"", "", "", "abcd", "efg"}, {5, 1, 5, 1}, {kBackspace, kBackspace}, AllLines({"", "", "", "abc", "efg"}),
       {4, 4, 4, 1}, 8},
      {"Backspace and Left on line 1 at column 1 or below do nothing", {"abc"}, {1, 1, 1, 1},
       {kBackspace, kLeft}, unchanged, {1, 1, 1, 1}, scan::kLeft},
      {"Backspace at column 0 on line 1 does nothing", {}, {1, 0, 1, 1}, {kBackspace}, unchanged, {1, 0, 1, 1}, 8},
      {"Backspace walks back from beyond a full line, deleting once it reaches the characters",
       {full}, {1, 81, 1, 1}, {kLeft, kBackspace, kBackspace}, AllLines({Letters(77)}), {1, 78, 1, 1}, 8},
      {"Del deletes the character at the cursor", {"abcdef"}, {1, 3, 1, 1}, {kDel}, AllLines({"abdef"}),
       {1, 3, 1, 1}, scan::kDel},
      {"Del after the end or at column 0 deletes nothing", {"abc", ""}, {1, 4, 1, 1}, {kDel, kDown, kEnd, kDel},
       unchanged, {2, 0, 2, 1}, scan::kDel},
      // Moving
      {"Home brings a column beyond a full line back at once", {full}, {1, 81, 1, 1}, {kHome}, unchanged,
       {1, 1, 1, 1}, scan::kHome},
      {"Right never leaves the line; Left steps back", {"abc"}, {1, 2, 1, 1}, {kRight, kRight, kRight, kLeft},
       unchanged, {1, 3, 1, 1}, scan::kLeft},
      {"Left at column 1 goes after the end of the line above", {"abc", "def"}, {2, 1, 2, 1}, {kLeft}, unchanged,
       {1, 4, 1, 1}, scan::kLeft},
      {"Down onto a shorter line goes just after its end; on to a longer one keeps that column",
       {Letters(40), "abc", Letters(40)}, {1, 30, 1, 1}, {kDown, kDown}, unchanged, {3, 4, 3, 1}, scan::kDown},
      {"Up and Down bring a column beyond a full line to the end of a 77-character line, then further",
       {full, Letters(77), "abc"}, {1, 81, 1, 1}, {kDown, kUp, kDown, kDown}, unchanged, {3, 4, 3, 1},
       scan::kDown},
      {"Up landing at the end of a 77-character line gives column 78", {Letters(77), full}, {2, 79, 2, 1}, {kUp},
       unchanged, {1, 78, 1, 1}, scan::kUp},
      {"Up on line 1 does nothing", {"abc"}, {1, 2, 1, 1}, {kUp}, unchanged, {1, 2, 1, 1},
       scan::kUp},
      {"Down on line 25 does nothing", {}, {25, 1, 21, 5}, {kDown}, unchanged, {25, 1, 21, 5}, scan::kDown},
      // Other keys
      {"Esc changes nothing", {"abc"}, {1, 2, 1, 1}, {kEsc}, unchanged, {1, 2, 1, 1}, 27},
      {"extended keys outside the table change nothing, even where their code is a plain key's",
       {"abc"}, {1, 2, 1, 1},
       {kF1, kPgUp, kAltA, KeyEvent::Extended(8), KeyEvent::Extended(13), KeyEvent::Extended('x')}, unchanged,
       {1, 2, 1, 1}, 'x'},
      {"an extended key with code 27 is the last key like Esc", {"abc"}, {1, 2, 1, 1}, {KeyEvent::Extended(27)},
       unchanged, {1, 2, 1, 1}, 27},
      // The view
      {"Down from line 21 scrolls the view by one line", NumberedLines(), {21, 1, 21, 1}, {kDown}, unchanged,
       {22, 1, 21, 2}, scan::kDown},
      {"typing on at the end of row 21 scrolls", {}, {21, 77, 21, 1}, {x}, OnlyLine(21, "x"), {22, 1, 21, 2}, 'x'},
      {"Enter to line 25 shows lines 5 to 25", NumberedLines(), {1, 1, 1, 1}, Repeated(kEnter, 30), unchanged,
       {25, 1, 21, 5}, 13},
      {"Up from line 25 keeps the view until the cursor passes above row 1", NumberedLines(), {25, 1, 21, 5},
       Repeated(kUp, 20), unchanged, {5, 1, 1, 5}, scan::kUp},
      {"then each Up scrolls, until line 1 is on row 1 again", NumberedLines(), {5, 1, 1, 5}, Repeated(kUp, 6),
       unchanged, {1, 1, 1, 1}, scan::kUp},
      {"Left and Backspace at row 1 scroll up", NumberedLines(), {5, 1, 1, 5}, {kLeft, kHome, kBackspace},
       unchanged, {3, 8, 1, 3}, 8},
  };
  for (const KeyCase& test : cases) {
    // The state works on this page rather than on a copy, which is why the edited text can be read
    // from it afterwards. It has to outlive the state.
    TextPage page = PageOf(test.lines);
    // The initialiser takes row, top, column, line, while a Spot is written line, column, row,
    // top, so the values are passed by name. The starting last key 'A' is the expected last key of
    // no case, so a key that fails to be recorded shows up.
    EditorState state{page, false, test.start.row, test.start.top, test.start.column, test.start.line, 'A'};
    for (const KeyEvent& key : test.keys) ApplyKey(state, key);
    EXPECT_EQ(LinesOf(page), test.after.value_or(AllLines(test.lines))) << test.what;
    EXPECT_EQ(state.line, test.end.line) << test.what;
    EXPECT_EQ(state.column, test.end.column) << test.what;
    EXPECT_EQ(state.row, test.end.row) << test.what;
    EXPECT_EQ(state.top, test.end.top) << test.what;
    EXPECT_EQ(state.lastKey, test.lastKey) << test.what;
    EXPECT_EQ(state.line, state.top + state.row - 1) << test.what;
    // Applying a key leaves this flag as it was set at the start, even in the cases that scroll
    // the view.
    EXPECT_FALSE(state.redraw) << test.what;
  }
}

// ---- On the screen -----------------------------------------------------------------------------

struct EditorBench {
  // Sets up the framed screen whose text window EditPage draws in. The body runs after all members
  // are initialised, so the console is ready although it is declared further down.
  EditorBench() { WorkFrame(console); }

  // Runs the editor over the keys; the script must end editing.
  void Edit(bool showExisting, const std::vector<KeyEvent>& keys) {
    // The whole script is queued before the editor starts, because EditPage returns only once it
    // has read a key that ends editing.
    for (const KeyEvent& key : keys) terminal.Key(key);
    EditPage(console, page, showExisting);
  }

  // Must stay declared before the console, which is constructed from it; members are initialised
  // in order of declaration.
  RecordingTerminal terminal;
  Console console{terminal, terminal};
  TextPage page{};
};

// Window row `row` (1 to 22) as 78 characters.
std::string WindowRow(const ScreenImage& screen, int row) {
  return RowText(screen, kWindowTop + row - 1, kWindowLeft, kWindowRight);
}

// Text shorter than the window is filled with blanks, so comparing a row also proves that nothing
// old remains to the right of the text.
std::string Padded(std::string text) {
  text.resize(kLineCapacity, ' ');
  return text;
}

// Window rows 1 to 21 show the page from line `top`, row 22 is empty.
void ExpectView(const ScreenImage& screen, const TextPage& page, int top, const std::string& what) {
  for (int row = 1; row <= 21; ++row) {
    EXPECT_EQ(WindowRow(screen, row), Padded(std::string(page.Line(static_cast<std::size_t>(top + row - 1)).Text())))
        << what << ", row " << row;
  }
  EXPECT_EQ(WindowRow(screen, 22), Padded("")) << what;
}

// A full-width line stays on its own row, so lines 1 to 21 sit on rows 1 to 21 and line 22 is not
// shown; the cursor waits at the start of row 1.
TEST(EditPage, ShowExistingDrawsThePage) {
  EditorBench bench;
  std::vector<std::string> lines = {"IDDQD - god mode", Letters(78), "IDKFA - all keys", "", "IDCLIP"};
  lines.resize(22);
  lines[20] = "Warp: 1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18-19-20-21-22-23-24-25-26-27.";
  lines[21] = "line 22 is below the view";
  bench.page = PageOf(lines);
  bench.Edit(true, {keys::kEsc});
  // AtKey(n) is the screen at the moment key n, counted from 0, is read. Index 0 therefore shows
  // the first drawing, before any key has had an effect.
  const ScreenImage& first = bench.terminal.AtKey(0);
  ExpectGolden(first, "edit_show_existing");
  ExpectView(first, bench.page, 1, "first draw");
  EXPECT_EQ(first.cursorColumn, kWindowLeft);
  EXPECT_EQ(first.cursorRow, kWindowTop);
}

TEST(EditPage, ScrolledView) {
  EditorBench bench;
  bench.page = PageOf(NumberedLines(10));
  using namespace keys;
  // Down to line 25, then Up past row 1 to line 4, and a mark at its start.
  bench.Edit(false, Then(Then(Repeated(kDown, 24), Repeated(kUp, 21)), {KeyEvent::Char('*'), kEsc}));
  const ScreenImage& screen = bench.console.Screen();
  ExpectGolden(screen, "edit_scrolled_to_line_4");
  EXPECT_EQ(bench.page.Line(4).Text(), "*Line 04");
  ExpectView(screen, bench.page, 4, "after scrolling");
}

// The row a line's 77th character was typed on shows it at once, though the cursor has moved on.
TEST(EditPage, CharacterThatMovesOnShowsOnItsRow) {
  EditorBench bench;
  bench.Edit(false, Then(Typed(Letters(77)), {keys::kEsc}));
  // Keys 0 to 76 are the letters, so key 77 is Esc and this screen shows the effect of all the
  // typing.
  const ScreenImage& screen = bench.terminal.AtKey(77);
  EXPECT_EQ(WindowRow(screen, 1), Letters(77) + " ");
  // Offset 76 from the left edge is window column 77, where the 77th letter belongs. The checks of
  // its colours make sure it was written like the rest of the text.
  EXPECT_EQ(screen.At(kWindowLeft + 76, kWindowTop).ch, 'y');
  EXPECT_EQ(screen.At(kWindowLeft + 76, kWindowTop).fg, colour::kYellow);
  EXPECT_EQ(screen.At(kWindowLeft + 76, kWindowTop).bg, colour::kBlue);
  EXPECT_EQ(WindowRow(screen, 2), Padded(""));
  EXPECT_EQ(screen.cursorColumn, kWindowLeft);
  EXPECT_EQ(screen.cursorRow, kWindowTop + 1);
}

// Without showExisting the window is cleared and stays empty until the first key; each line then
// shows as it becomes current, and all of them once the view scrolls.
TEST(EditPage, WithoutShowExistingLinesAppearAsTheyBecomeCurrent) {
  EditorBench bench;
  bench.page = PageOf(NumberedLines());
  // Puts text on the screen first; otherwise an editor that did not clear the window could still
  // pass the check for empty rows.
  bench.console.WriteText("left behind by an earlier screen");
  using namespace keys;
  bench.Edit(false, Then({kF1, kDown}, Then(Repeated(kEnter, 20), {kEsc})));
  const ScreenImage& before = bench.terminal.AtKey(0);
  for (int row = 1; row <= 22; ++row) EXPECT_EQ(WindowRow(before, row), Padded("")) << "row " << row;
  EXPECT_EQ(before.At(kWindowLeft, kWindowTop), (Cell{' ', colour::kYellow, colour::kBlue}));

  // An extended key outside the table still rewrites the current row.
  const ScreenImage& afterF1 = bench.terminal.AtKey(1);
  EXPECT_EQ(WindowRow(afterF1, 1), Padded("Line 01"));
  EXPECT_EQ(WindowRow(afterF1, 2), Padded(""));

  const ScreenImage& afterDown = bench.terminal.AtKey(2);
  EXPECT_EQ(WindowRow(afterDown, 2), Padded("Line 02"));
  EXPECT_EQ(WindowRow(afterDown, 3), Padded(""));

  // Esc is the last key read, so the index KeysRead() - 1 gives the screen after the final Enter.
  ExpectView(bench.terminal.AtKey(bench.terminal.KeysRead() - 1), bench.page, 2, "scrolled to line 22");
}

// Control characters are characters of the page: typed ones (Ctrl-G, Ctrl-J) and ones a file
// brought (Backspace and CR too) show as cells of their own row, ring no bell and leave the rows
// around them alone.
TEST(EditPage, ControlCharactersShowOnTheirRow) {
  EditorBench bench;
  bench.page = PageOf({"", "x\b\ry\nz", "below"});
  bench.Edit(true, Then(Typed("a\a\nb"), {keys::kEsc}));
  const ScreenImage& screen = bench.console.Screen();
  const std::string rows[] = {"a\a\nb", "x\b\ry\nz", "below"};
  for (int row = 1; row <= 3; ++row) {
    std::string shown;
    for (int column = 1; column <= 78; ++column) {
      // Collects the character code stored in each cell, so a control character has to be present
      // as itself and take up exactly one column.
      shown += static_cast<char>(screen.At(kWindowLeft + column - 1, kWindowTop + row - 1).ch);
    }
    EXPECT_EQ(Padded(rows[row - 1]), shown) << "row " << row;
  }
  EXPECT_EQ(bench.page.Line(1).Text(), "a\a\nb");
  for (const std::string& event : bench.terminal.Events()) EXPECT_NE("bell", event);
}

TEST(EditPage, CursorShownWhileEditingAndHiddenAfter) {
  EditorBench bench;
  // Hides the cursor before editing so that the shape to be restored differs from the visible one
  // used while keys are read. Otherwise the comparison afterwards would prove little.
  HideCursor(bench.console);
  const CursorShape hidden = bench.console.ReadCursorShape();
  bench.Edit(true, {keys::kRight, keys::kEsc});
  EXPECT_TRUE(bench.terminal.AtKey(0).cursorVisible);
  EXPECT_TRUE(bench.terminal.AtKey(1).cursorVisible);
  EXPECT_EQ(bench.console.ReadCursorShape(), hidden);
  EXPECT_FALSE(bench.console.Screen().cursorVisible);
}

struct CursorCase {
  const char* what;
  std::vector<std::string> lines;
  std::vector<KeyEvent> keys;
  // Screen coordinates, unlike the line and column of a Spot.
  int column, row;  // of the screen cursor when the next key is read
};

// A column outside the window leaves the cursor where the last row rewrite left it: at the start
// of the row below the current one.
TEST(EditPage, CursorPosition) {
  using namespace keys;
  // Column c maps to screen column 2 + c - 1. End on 77 letters gives column 77 and Right gives
  // 78, which is screen column 79, still inside; one more character gives column 79, which would
  // be screen column 80. In the last case the current row is 21, so the row below it is screen row
  // 2 + 21 = 23, the window's bottom row.
  const CursorCase cases[] = {
      {"on the last character after End", {"abc"}, {kEnd}, kWindowLeft + 2, kWindowTop},
      {"after a line typed on", {}, Typed(Letters(77)), kWindowLeft, kWindowTop + 1},
      {"column 0 after End on an empty line", {""}, {kEnd}, kWindowLeft, kWindowTop + 1},
      {"column 78 is the window's last column", {Letters(77)}, {kEnd, kRight}, kWindowRight, kWindowTop},
      {"column 79 after a character fills the line", {Letters(77)}, {kEnd, kRight, KeyEvent::Char('x')},
       kWindowLeft, kWindowTop + 1},
      {"the full line 21 rewritten wraps onto row 22", OnlyLine(21, Letters(78)),
       Then(Repeated(kDown, 20), {kEnd, kRight}), kWindowLeft, kWindowTop + 21},
  };
  for (const CursorCase& test : cases) {
    // A new bench for each case keeps recorded screens and key numbers from carrying over; the
    // index used below counts from this bench's first key.
    EditorBench bench;
    bench.page = PageOf(test.lines);
    bench.Edit(true, Then(test.keys, {kEsc}));
    // The case's keys have the indexes 0 to size - 1, so this index belongs to the added Esc and
    // gives the cursor after all of them.
    const ScreenImage& screen = bench.terminal.AtKey(test.keys.size());
    EXPECT_EQ(screen.cursorColumn, test.column) << test.what;
    EXPECT_EQ(screen.cursorRow, test.row) << test.what;
    EXPECT_EQ(bench.console.Window(), (TextWindow{2, 2, 79, 23})) << test.what << ": the window is the caller's";
  }
}

// The current row is rewritten over its whole width, so a shorter form leaves nothing behind.
TEST(EditPage, RewriteClearsWhatTheLineNoLongerHolds) {
  EditorBench bench;
  bench.page = PageOf({"abcdef", Letters(78)});
  using namespace keys;
  // End stands on the 'f', which Del removes, so key 2 sees "abcde". Down, Home and the second Del
  // then take the first letter of the full line, and key 5 sees 77 characters followed by a blank
  // in the last column.
  bench.Edit(true, {kEnd, kDel, kDown, kHome, kDel, kEsc});
  EXPECT_EQ(WindowRow(bench.terminal.AtKey(2), 1), Padded("abcde"));
  EXPECT_EQ(WindowRow(bench.terminal.AtKey(5), 2), Padded(Letters(78).substr(1)));
}

TEST(EditPage, EscAndExtendedCode27EndEditing) {
  using namespace keys;
  // The second key is an extended one that carries the code of Esc. Both end editing, so the
  // decision depends on the code and not on the kind of key.
  for (const KeyEvent end : {kEsc, KeyEvent::Extended(kEscapeKey)}) {
    EditorBench bench;
    bench.page = PageOf({"abc"});
    // The 'x' queued after the ending key must remain unread. One key left and an unchanged line
    // show that the editor stopped exactly there.
    bench.terminal.Keys({kRight, end, KeyEvent::Char('x')});
    EditPage(bench.console, bench.page, true);
    EXPECT_EQ(bench.terminal.KeysLeft(), 1u);
    EXPECT_EQ(bench.page.Line(1).Text(), "abc");
  }
}

}  // namespace
}  // namespace cheatfolio
