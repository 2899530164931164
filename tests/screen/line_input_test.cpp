/*
 * Plays scripted keys to a Console on a headless terminal and checks what ReadLine and GetKey
 * return, what is on the screen and where the cursor ends. Keys are queued before the read that
 * takes them, so no test waits for input. The first tests cover editing, the echo across wrapped
 * rows and the recall of the previous line; the rest cover Ctrl-Break, which must show ^C and
 * throw ProgramBreak. A console keeps its cursor, its previous line and a pending scan code
 * between calls, so the order of the reads within a test matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"
#include "screen/screen_checks.h"
#include "support/screen_text.h"

namespace cheatfolio {
namespace {

using testing::ExpectCursorAt;
using testing::ExpectRun;
using testing::RowText;

// A headless terminal whose break flag a test can set or hold down.
class BreakTerminal : public HeadlessTerminal {
 public:
  // Empty leaves the answer to HeadlessTerminal. True raises the flag with no Break key in the
  // queue; false keeps it down even when one is there.
  std::optional<bool> breakFlag;
  bool BreakRequested() override { return breakFlag ? *breakFlag : HeadlessTerminal::BreakRequested(); }
};

class LineInputTest : public ::testing::Test {
 protected:
  BreakTerminal terminal;
  // Takes the terminal for both of its arguments, so it must stay declared after it: members are
  // constructed in the order of their declaration.
  Console console{terminal, terminal};
};

KeyEvent Ch(int c) { return KeyEvent::Char(static_cast<std::uint8_t>(c)); }

std::vector<KeyEvent> Typed(std::string_view text) {
  std::vector<KeyEvent> keys;
  for (const char c : text) keys.push_back(Ch(static_cast<std::uint8_t>(c)));
  return keys;
}

// Joins key lists so that a script reads in typing order: Typed("abc"), a Backspace and Typed("d")
// make five keys. The left list is a copy, so the caller's own is not changed.
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct LineCase {
  const char* name;
  std::vector<KeyEvent> keys;  // Enter is added
  // Limits what ReadLine returns, not what can be typed: "abcdef" with capacity 3 returns "abc"
  // but is echoed in full.
  std::size_t capacity;
  std::string result;
  // Ends in blanks to prove that nothing is left behind the text: after "abc", Esc, "xy" the third
  // cell must no longer show the 'c'.
  std::string echo;  // row 1 from column 1, code page 437
};

TEST_F(LineInputTest, EditsTheLineAndEchoesIt) {
  const std::vector<LineCase> cases = {
      {"printable characters are appended", Typed("LPT1"), 80, "LPT1", "LPT1    "},
      {"code page characters are printable", {Ch(130), Ch(' '), Ch(219), Ch(255)}, 80, "\x82 \xDB\xFF", "\x82 \xDB\xFF "},
      {"backspace removes the last", Typed("abc") + std::vector{keys::kBackspace} + Typed("d"), 80, "abd", "abd  "},
      {"backspace on an empty line does nothing",
       std::vector{keys::kBackspace, keys::kBackspace} + Typed("a"), 80, "a", "a  "},
      {"esc removes all", Typed("abc") + std::vector{keys::kEsc} + Typed("xy"), 80, "xy", "xy   "},
      {"other control keys are ignored", {Ch(1), Ch(9), Ch(10), Ch(26), Ch(127), Ch('a'), Ch(31)}, 80, "a", "a    "},
      {"extended keys are ignored, scan codes included",
       std::vector{keys::kUp, keys::kF1, keys::kAltA, keys::kDel, keys::kLeft, keys::kHome} + Typed("b"), 80, "b",
       "b    "},
      {"the caller gets the first capacity characters", Typed("abcdef"), 3, "abc", "abcdef  "},
      {"capacity zero gives an empty answer", Typed("abc"), 0, "", "abc "},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new terminal and console for each case, so that the echo starts in row 1 and no earlier
    // line can be recalled.
    HeadlessTerminal term;
    Console con(term, term);
    for (const KeyEvent& key : c.keys) term.Key(key);
    term.Key(keys::kEnter);
    EXPECT_EQ(c.result, con.ReadLine(c.capacity));
    ExpectRun(con.Screen(), 1, 1, c.echo, 7, 0);
    ExpectCursorAt(con, 1, 2);
    // The read takes all its keys up to and including Enter; an ignored key must not stay behind
    // for the next read.
    EXPECT_EQ(0u, term.KeysLeft());
  }
}

// GetKey returns 0 for an extended key and keeps its scan code for the next call. ReadLine has to
// discard that code, or the answer here would be "Pok".
TEST_F(LineInputTest, AScanCodeLeftPendingBeforeTheLineIsNotTyped) {
  terminal.Key(keys::kDown).Type("ok\r");
  EXPECT_EQ(0, console.GetKey());  // Down, whose scan code 80 is "P"
  EXPECT_EQ("ok", console.ReadLine(80));
  EXPECT_EQ("ok ", RowText(console.Screen(), 1, 1, 3));
}

// The capacity of 200 lies above ReadLine's own limit, so that limit is what cuts the 130
// characters. The last four are not echoed either: 126 fill row 1 with 80 and row 2 with 46.
TEST_F(LineInputTest, TheLineHoldsAtMost126Characters) {
  terminal.Type(std::string(130, 'x')).Type("\r");
  EXPECT_EQ(std::string(126, 'x'), console.ReadLine(200));
  EXPECT_EQ(std::string(80, 'x'), RowText(console.Screen(), 1));
  EXPECT_EQ(std::string(46, 'x') + std::string(34, ' '), RowText(console.Screen(), 2));
  ExpectCursorAt(console, 1, 3);
}

// Backspace takes the full line from 126 to 125 characters, 'y' fills the free place and 'z' is
// refused again.
TEST_F(LineInputTest, BackspaceAfterAFullLineMakesRoomAgain) {
  terminal.Type(std::string(126, 'x')).Key(keys::kBackspace).Type("yz\r");
  EXPECT_EQ(std::string(125, 'x') + "y", console.ReadLine(126));
}

// After 78 dashes 'a' and 'b' take columns 79 and 80 and 'c' wraps to row 2. The two Backspaces
// must therefore go back over the row's edge before 'Z' lands in column 80.
TEST_F(LineInputTest, BackspaceAndEscEraseTheEchoAcrossAWrappedRow) {
  console.WriteText(std::string(78, '-'));
  terminal.Type("abc").Keys({keys::kBackspace, keys::kBackspace});
  terminal.Type("Z").Type("\r");
  EXPECT_EQ("aZ", console.ReadLine(80));
  EXPECT_EQ(std::string(78, '-') + "aZ", RowText(console.Screen(), 1));
  EXPECT_EQ(" ", RowText(console.Screen(), 2, 1, 1));
  // The echo filled its row and wrapped: Enter leaves no empty row behind it.
  ExpectCursorAt(console, 1, 2);

  console.WriteText(std::string(78, '-'));
  terminal.Type("abcd").Key(keys::kEsc).Type("\r");
  // The keys are merely queued so far. The echo is drawn inside ReadLine, in these colours, and
  // the blanks that Esc leaves on both rows must carry them as well.
  console.SetTextColour(14);
  console.SetBackground(1);
  EXPECT_EQ("", console.ReadLine(80));
  ExpectRun(console.Screen(), 79, 2, "  ", 14, 1);
  ExpectRun(console.Screen(), 1, 3, "  ", 14, 1);
  ExpectCursorAt(console, 1, 3);
}

// An echo that fills its row has already moved the cursor to the next one: 41 + 39 = 80 ends in
// row 2, just as 79 does, while 81 puts one character in row 2 and ends in row 3. Being in column
// 1 is not enough to skip the line break, as the case with no prompt and no input shows.
TEST_F(LineInputTest, EnterRightAfterAFullRowAddsNoEmptyRow) {
  struct Case {
    int prompt;      // characters written before the input
    std::string typed;
    int rowAfter;    // the cursor's row after Enter, always at column 1
  };
  const Case cases[] = {
      {41, std::string(39, 'x'), 2},  // the input ends in the last column
      {41, std::string(38, 'x'), 2},  // one short: an ordinary line break
      {41, std::string(40, 'x'), 3},  // one over: the echo's own row, then a line break
      {80, "", 2},                     // the prompt itself filled the row
      {0, "", 2},                      // nothing at all: Enter still breaks the line
  };
  for (const Case& c : cases) {
    HeadlessTerminal script;
    Console fresh(script, script);
    fresh.WriteText(std::string(static_cast<std::size_t>(c.prompt), '-'));
    script.Type(c.typed + "\r");
    fresh.ReadLine(80);
    EXPECT_EQ(1, fresh.WhereX()) << c.prompt << "+" << c.typed.size();
    EXPECT_EQ(c.rowAfter, fresh.WhereY()) << c.prompt << "+" << c.typed.size();
  }
}

TEST_F(LineInputTest, CtrlDAndCtrlFBringBackThePreviousLine) {
  constexpr int kCtrlD = 4;
  constexpr int kCtrlF = 6;
  terminal.Type("hello\r");
  console.ReadLine(80);
  // Ctrl-D copies the character at the same position of the previous line. From "hello" it brings
  // 'h' and 'e'; the typed 'X' takes the place of the first 'l', and the next Ctrl-D brings the
  // second.
  terminal.Keys({Ch(kCtrlD), Ch(kCtrlD), Ch('X'), Ch(kCtrlD), Ch(13)});
  EXPECT_EQ("heXl", console.ReadLine(80));
  // Ctrl-F copies the rest from the current position: behind 'A' it adds "eXl". The line is then
  // as long as the previous one, so the further Ctrl-D and Ctrl-F add nothing.
  terminal.Keys({Ch('A'), Ch(kCtrlF), Ch(kCtrlD), Ch(kCtrlF), Ch(13)});
  EXPECT_EQ("AeXl", console.ReadLine(80));  // the line before is now "heXl"
  EXPECT_EQ("AeXl ", RowText(console.Screen(), 3, 1, 5));
  ExpectCursorAt(console, 1, 4);
}

TEST_F(LineInputTest, ThePreviousLineIsTheWholeLineTypedNotTheCallersCut) {
  terminal.Type(std::string(100, 'p')).Type("\r");
  EXPECT_EQ(std::string(80, 'p'), console.ReadLine(80));
  // Key 6 is Ctrl-F. It brings back all 100 characters although the caller received 80 of them.
  terminal.Key(Ch(6)).Type("\r");
  EXPECT_EQ(std::string(100, 'p'), console.ReadLine(126));
}

TEST_F(LineInputTest, CtrlBreakAtAKeyReadShowsCaretCAndStops) {
  terminal.Type("ab").Key(keys::kBreak).Type("cd\r");
  EXPECT_THROW(console.ReadLine(80), ProgramBreak);
  EXPECT_EQ("ab^C", RowText(terminal.Shown(), 1, 1, 4));
  EXPECT_EQ(1, terminal.Shown().cursorColumn);
  EXPECT_EQ(2, terminal.Shown().cursorRow);
  // 'c', 'd' and Enter stay queued: the read stops at the Break and takes nothing behind it.
  EXPECT_EQ(3u, terminal.KeysLeft());
}

// The window starts at column 10, row 10 of the screen. ^C appears at its top left corner, and the
// new line begins at the window's left edge, column 10, not at column 1 of the screen.
TEST_F(LineInputTest, CtrlBreakAtGetKeyStopsBeforeThePendingScanCode) {
  console.SetWindow(10, 10, 30, 12);
  terminal.Key(keys::kBreak);
  EXPECT_THROW(console.GetKey(), ProgramBreak);
  EXPECT_EQ("^C", RowText(terminal.Shown(), 10, 10, 11));
  EXPECT_EQ(10, terminal.Shown().cursorColumn);
  EXPECT_EQ(11, terminal.Shown().cursorRow);
}

// With the flag held down, the Break key taken from the queue has to be enough by itself.
TEST_F(LineInputTest, CtrlBreakIsObeyedEvenWhenTheTerminalHasNotRaisedItsFlag) {
  terminal.breakFlag = false;
  terminal.Key(keys::kBreak).Type("a");
  EXPECT_THROW(console.GetKey(), ProgramBreak);
  EXPECT_EQ("^C", RowText(terminal.Shown(), 1, 1, 2));
}

// Here there is no Break key, just the raised flag. It is obeyed before any of "xyz" is written,
// so ^C follows "ok" directly.
TEST_F(LineInputTest, CtrlBreakPressedMeanwhileStopsTheNextWrite) {
  console.WriteText("ok");
  terminal.breakFlag = true;
  EXPECT_THROW(console.WriteText("xyz"), ProgramBreak);
  EXPECT_EQ("ok^C ", RowText(terminal.Shown(), 1, 1, 5));
  EXPECT_EQ(1, terminal.Shown().cursorColumn);
  EXPECT_EQ(2, terminal.Shown().cursorRow);
}

// The flag goes before keys already waiting: the 'a' is neither returned nor removed from the
// queue.
TEST_F(LineInputTest, CtrlBreakPressedMeanwhileStopsTheNextKeyRead) {
  terminal.Type("a");
  terminal.breakFlag = true;
  EXPECT_THROW(console.GetKey(), ProgramBreak);
  EXPECT_EQ(1u, terminal.KeysLeft());
  EXPECT_EQ("^C", RowText(terminal.Shown(), 1, 1, 2));
}

}  // namespace
}  // namespace cheatfolio
