/*
 * Feeds scripted keys to ViewPage on a bench terminal and checks the screen it leaves. Keys must
 * be queued before the call: a script without Esc ends in ScriptExhausted, which leaves the last
 * drawn screen to inspect, while one with Esc lets ViewPage return. LastUsedLine is tested by
 * itself and also supplies the last line number that bounds the scrolling in most of the calls
 * here.
 */
#include "view/page_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen/pc_keys.h"
#include "support/screen_text.h"
#include "view/view_bench.h"

namespace cheatfolio {
namespace {

using testing::ExpectGolden;
using testing::RowText;
using testing::ViewBench;

// Lines beyond the given ones stay zeroed, and so empty. The list must not be longer than the
// page; the tests here give at most 25 lines.
TextPage PageOf(const std::vector<std::string>& lines) {
  TextPage page{};
  for (std::size_t i = 0; i < lines.size(); ++i) page.lines[i].Assign(lines[i]);
  return page;
}

// "Line 01" to "Line <count>", or lines of the full 78 characters when `full`.
TextPage NumberedPage(int count, bool full = false) {
  std::vector<std::string> lines;
  for (int number = 1; number <= count; ++number) {
    char text[16];
    std::snprintf(text, sizeof text, "Line %02d", number);
    std::string line = text;
    // Pads with dots to exactly 78 characters, so that every row is filled to its last column and
    // the number still tells the lines apart.
    if (full) line.resize(kLineCapacity, '.');
    lines.push_back(line);
  }
  return PageOf(lines);
}

// Rows 2 to 22 hold the page from `topLine` on, row 23 stays empty, and the cursor waits at the
// start of the window's row 22.
void ExpectView(const ScreenImage& screen, const TextPage& page, int topLine, const std::string& what) {
  for (int row = 2; row <= 22; ++row) {
    std::string expected(page.Line(static_cast<std::size_t>(topLine + row - 2)).Text());
    // Padding to the full width makes leftovers of a longer line drawn earlier count as a
    // mismatch.
    expected.resize(kLineCapacity, ' ');
    EXPECT_EQ(RowText(screen, row, 2, 79), expected) << what << ", row " << row;
  }
  EXPECT_EQ(RowText(screen, 23, 2, 79), std::string(kLineCapacity, ' ')) << what;
  EXPECT_EQ(screen.cursorColumn, 2) << what;
  // The window starts on screen row 2, so its row 22 is screen row 23.
  EXPECT_EQ(screen.cursorRow, 23) << what;
}

TEST(LastUsedLine, CountsEmptyLinesBeforeTheLast) {
  EXPECT_EQ(LastUsedLine(TextPage{}), 0);
  EXPECT_EQ(LastUsedLine(NumberedPage(3)), 3);
  EXPECT_EQ(LastUsedLine(NumberedPage(25)), 25);
  // The result is the position of the last line with text, not the number of such lines: two lines
  // have text here, and the answer is 10.
  EXPECT_EQ(LastUsedLine(PageOf({"", "", "x", "", "", "", "", "", "", "y"})), 10);
  std::vector<std::string> onlyLast(25);
  onlyLast[24] = "last";
  EXPECT_EQ(LastUsedLine(PageOf(onlyLast)), 25);
  // A line emptied by an edit still holds its old bytes behind length 0.
  TextPage emptied = NumberedPage(4);
  emptied.Line(4).length = 0;
  EXPECT_EQ(LastUsedLine(emptied), 3);
}

// A line of the full width fills its row and the next line stands on the row below it.
TEST(PageViewer, FullWidthLineKeepsTheRows) {
  const std::string full = "Warp: 1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18-19-20-21-22-23-24-25-26-27.";
  ASSERT_EQ(full.size(), kLineCapacity);
  std::vector<std::string> lines = {"IDDQD - god mode", full, "IDKFA - all keys and weapons", "", "IDCLIP"};
  // Lines up to 21 are filled with empty ones so that the second full line lands on screen row 22,
  // the bottom row of text. An extra line break after it would push the page up or spoil the empty
  // row below.
  lines.resize(21, "");
  lines[20] = full;
  lines.push_back("line 22 is below the window");
  ViewBench bench({});
  const TextPage page = PageOf(lines);
  EXPECT_THROW(ViewPage(bench.console, page, LastUsedLine(page)), ScriptExhausted);
  ExpectGolden(bench.terminal.Shown(), "view_page_full_line");
  ExpectView(bench.terminal.Shown(), page, 1, "first draw");
}

// topLine is the page line expected on screen row 2 once all the keys are used up. Its highest
// value is the last used line minus 20, and at least 1: 21 lines give 1, 22 give 2 and 25 give 5.
struct ScrollCase {
  const char* what;
  TextPage page;
  std::vector<KeyEvent> keys;
  int topLine;
};

TEST(PageViewer, Scrolling) {
  using namespace keys;
  // On a PC the Up and Down keys send a zero followed by the codes of 'H' and 'P'. Typed as plain
  // capitals, these letters scroll too: P, P, P, H goes from 1 to 4 and back to 3.
  const KeyEvent h = KeyEvent::Char('H'), p = KeyEvent::Char('P');
  // Empty lines above the last used one still count, so this page scrolls as far as a full one.
  std::vector<std::string> onlyLast(25);
  onlyLast[24] = "the only line";
  const ScrollCase cases[] = {
      {"empty page", TextPage{}, {kDown, kDown, kUp}, 1},
      {"21 lines do not scroll", NumberedPage(21), {kDown, kDown}, 1},
      {"22 lines scroll once", NumberedPage(22), {kDown}, 2},
      {"22 lines stop at 2", NumberedPage(22), {kDown, kDown, kDown}, 2},
      {"22 lines back up", NumberedPage(22), {kDown, kUp}, 1},
      {"25 lines reach line 5", NumberedPage(25), {kDown, kDown, kDown, kDown}, 5},
      {"25 lines stop at 5", NumberedPage(25), {kDown, kDown, kDown, kDown, kDown, kDown}, 5},
      {"Up from 5", NumberedPage(25), {kDown, kDown, kDown, kDown, kDown, kUp}, 4},
      {"Up at 1 stays", NumberedPage(25), {kUp, kUp, kDown}, 2},
      {"only line 25, through empty lines", PageOf(onlyLast), {kDown, kDown, kDown, kDown, kDown}, 5},
      {"full-width lines scroll to 5", NumberedPage(25, true), {kDown, kDown, kDown, kDown, kDown}, 5},
      {"full-width lines at 1", NumberedPage(25, true), {}, 1},
      {"H and P scroll", NumberedPage(25), {p, p, p, h}, 3},
      {"h and p only redraw", NumberedPage(25), {KeyEvent::Char('p'), KeyEvent::Char('p'), KeyEvent::Char('h')}, 1},
      {"other keys only redraw",
       NumberedPage(25), {kDown, kPgDn, kPgUp, kLeft, kRight, kEnter, KeyEvent::Char('x'), kF1}, 2},
      {"an extended key whose second code is Esc goes on", NumberedPage(25), {kDown, KeyEvent::Extended(27)}, 2},
  };
  for (const ScrollCase& test : cases) {
    ViewBench bench({});
    for (const KeyEvent& key : test.keys) bench.terminal.Key(key);
    // The exception comes when the viewer asks for a key after the script's last one, so the
    // screen already shows the effect of every key.
    EXPECT_THROW(ViewPage(bench.console, test.page, LastUsedLine(test.page)), ScriptExhausted) << test.what;
    ExpectView(bench.terminal.Shown(), test.page, test.topLine, test.what);
  }
}

TEST(PageViewer, EscReturns) {
  using namespace keys;
  for (const std::vector<KeyEvent>& script : {std::vector<KeyEvent>{kEsc}, {kDown, KeyEvent::Char('P'), kEsc}}) {
    ViewBench bench({});
    for (const KeyEvent& key : script) bench.terminal.Key(key);
    // This extra key must remain unread, which shows that Esc ends the viewer at once, without
    // waiting for or swallowing another key.
    bench.terminal.Key(kEnter);
    ViewPage(bench.console, NumberedPage(25), 25);
    EXPECT_EQ(bench.terminal.KeysLeft(), 1u);
  }
}

}  // namespace
}  // namespace cheatfolio
