/*
 * Checks the shared screen parts: frames, boxes, sound cues, cursor hiding and the waits for a
 * key. Each test looks at the finished cells and also at what is left for the next caller, namely
 * the window, cursor, colours and any pending scan code. Order matters for the cues and boxes, so
 * a recording terminal keeps each screen it is shown along with the number of events logged by
 * then. Most frame tests start from a painted pattern, which exposes writes outside the permitted
 * cells.
 */
#include "screen/furniture.h"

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
using testing::ExpectGolden;
using testing::ExpectRun;
using testing::ExpectUnchangedOutside;
using testing::PaintPattern;

// Keeps every screen shown, with the number of speaker and key events logged before it.
class RecordingTerminal : public HeadlessTerminal {
 public:
  struct Shot {
    std::size_t eventsBefore;
    ScreenImage screen;
  };
  std::vector<Shot> shots;
  // The count is taken before the base class handles the screen. A pause presents first and logs
  // itself afterwards, so a shot taken for a pause counts the tone now sounding but not the pause
  // itself.
  void Present(const ScreenImage& screen) override {
    shots.push_back({Events().size(), screen});
    HeadlessTerminal::Present(screen);
  }
};

// The terminal is declared before the console that refers to it, and serves as both of its
// constructor arguments.
class FurnitureTest : public ::testing::Test {
 protected:
  RecordingTerminal terminal;
  Console console{terminal, terminal};
};

// The count must not be negative, because the cast would turn it into a huge length.
std::string Repeat(int times, char c) { return std::string(static_cast<std::size_t>(times), c); }

// `left`, `times` copies of `middle`, and `right`: one row of a frame.
std::string Bordered(char left, int times, char middle, char right) {
  std::string row(1, left);
  row += Repeat(times, middle);
  row += right;
  return row;
}

// The rows of a frame `width` by `height` cells, code page 437.
std::vector<std::string> FrameRows(int width, int height) {
  // Two columns go to the side borders. The width and height must each be at least 2; at exactly 2
  // there is nothing between the corners, or no middle row.
  const int inner = width - 2;
  std::vector<std::string> rows;
  rows.push_back(Bordered('\xC9', inner, '\xCD', '\xBB'));
  for (int i = 0; i < height - 2; ++i) rows.push_back(Bordered('\xBA', inner, ' ', '\xBA'));
  rows.push_back(Bordered('\xC8', inner, '\xCD', '\xBC'));
  return rows;
}

// Takes inclusive screen corners, so the width is x2 - x1 + 1. It checks the blank inside as well
// as the border, which makes it fit only for a frame with nothing written in it yet.
void ExpectFrame(const ScreenImage& screen, int x1, int y1, int x2, int y2, int fg, int bg) {
  const std::vector<std::string> rows = FrameRows(x2 - x1 + 1, y2 - y1 + 1);
  for (int row = y1; row <= y2; ++row) {
    ExpectRun(screen, x1, row, rows[static_cast<std::size_t>(row - y1)], fg, bg);
  }
}

// The text is 16 characters with its leading space, so it covers columns 2 to 17 of row 25. The
// tests that check for stray writes exempt exactly those cells.
void ExpectStatusLine(const ScreenImage& screen) { ExpectRun(screen, 2, 25, " Cheatfolio V1.1", 0, 7); }

// Each tone keeps sounding through its pause and gives way directly to the next; a single silence
// ends the series.
const std::vector<std::string> kFanfare = {"tone 256", "pause 100", "tone 440", "pause 100", "tone 512",
                                           "pause 100", "tone 880", "pause 100", "silence"};

TEST_F(FurnitureTest, FullScreenFrameScrollsNothingAndLeavesRow25BlackButTheStatusLine) {
  PaintPattern(console);
  // A frame ending on row 24 is the tallest that can be drawn, because row 25 must stay free below
  // it. Its last corner is in column 80, where a careless write could wrap or scroll.
  DrawFrame(console, 1, 1, 80, 24);
  const ScreenImage& screen = console.Screen();
  ExpectFrame(screen, 1, 1, 80, 24, 7, 0);
  ExpectRun(screen, 1, 25, " ", 7, 0);
  ExpectStatusLine(screen);
  // Row 25 is now fully accounted for: one blank, 16 cells of status line and these 63 blanks make
  // 80.
  ExpectRun(screen, 18, 25, Repeat(63, ' '), 7, 0);
  EXPECT_EQ((TextWindow{2, 2, 79, 23}), console.Window());
  ExpectCursorAt(console, 2, 2);
  EXPECT_EQ(0, console.TextColour());
  EXPECT_EQ(7, console.Background());
}

TEST_F(FurnitureTest, SmallFrameClearsTheRowBelowItOnBlackAndTouchesNothingElse) {
  const ScreenImage before = PaintPattern(console);
  console.SetTextColour(15);
  console.SetBackground(1);
  DrawFrame(console, 20, 10, 60, 12);
  const ScreenImage& screen = console.Screen();
  ExpectRun(screen, 20, 10, Bordered('\xC9', 39, '\xCD', '\xBB'), 15, 1);
  ExpectRun(screen, 20, 11, Bordered('\xBA', 39, ' ', '\xBA'), 15, 1);
  ExpectRun(screen, 20, 12, Bordered('\xC8', 39, '\xCD', '\xBC'), 15, 1);
  // The row below the frame is cleared only across the frame's own 41 columns. It keeps the text
  // colour 15 but goes to background 0, whatever background the frame has.
  ExpectRun(screen, 20, 13, Repeat(41, ' '), 15, 0);
  ExpectStatusLine(screen);
  ExpectUnchangedOutside(before, screen, {{20, 10, 60, 13}, {2, 25, 17, 25}});
  // The window left behind is the frame's inside, one cell in from every edge, so later text
  // cannot overwrite the border.
  EXPECT_EQ((TextWindow{21, 11, 59, 11}), console.Window());
  ExpectCursorAt(console, 21, 11);
}

struct WindowCase {
  int x1, y1, x2, y2;
};

// The corners of a frame and the exact rows expected for it, written out so that the smallest
// sizes do not depend on FrameRows.
struct ThinFrameCase {
  int x1, y1, x2, y2;
  std::vector<std::string> rows;
};

// Two cells is the least a frame can measure either way. Columns 10 to 11 leave only the two
// borders on each row, and rows 5 to 6 leave only the top and bottom edges.
TEST_F(FurnitureTest, ThinFramesHaveNoEdgesBetweenTheirCornersOrNoMiddleRows) {
  const std::vector<ThinFrameCase> cases = {
      {10, 5, 11, 8, {"\xC9\xBB", "\xBA\xBA", "\xBA\xBA", "\xC8\xBC"}},
      {10, 5, 20, 6, {Bordered('\xC9', 9, '\xCD', '\xBB'), Bordered('\xC8', 9, '\xCD', '\xBC')}},
      {10, 5, 11, 6, {"\xC9\xBB", "\xC8\xBC"}},
  };
  for (const ThinFrameCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    HeadlessTerminal term;
    Console con(term, term);
    const ScreenImage before = PaintPattern(con);
    con.SetTextColour(14);
    con.SetBackground(1);
    DrawFrame(con, c.x1, c.y1, c.x2, c.y2);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      // Row i of the expected list belongs at screen row y1 + i.
      ExpectRun(con.Screen(), c.x1, c.y1 + static_cast<int>(i), c.rows[i], 14, 1);
    }
    ExpectRun(con.Screen(), c.x1, c.y2 + 1, Repeat(c.x2 - c.x1 + 1, ' '), 14, 0);
    ExpectStatusLine(con.Screen());
    ExpectUnchangedOutside(before, con.Screen(), {{c.x1, c.y1, c.x2, c.y2 + 1}, {2, 25, 17, 25}});
  }
}

// A frame needs two columns, two rows and a free row below it. That is why (1, 1)-(80, 25) is
// refused although it is a valid window. A refusal must come before any change, so the window and
// text colour set here must survive too.
TEST_F(FurnitureTest, FramesThatCannotBeDrawnChangeNothing) {
  for (const WindowCase& c : std::vector<WindowCase>{{1, 1, 80, 25}, {10, 5, 10, 8}, {10, 5, 20, 5},
                                                     {20, 5, 10, 8}, {0, 1, 80, 24}, {1, 1, 81, 24}}) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    HeadlessTerminal term;
    Console con(term, term);
    const ScreenImage before = PaintPattern(con);
    con.SetWindow(30, 3, 40, 6);
    con.SetTextColour(14);
    DrawFrame(con, c.x1, c.y1, c.x2, c.y2);
    // Only the cells are compared, because SetWindow moved the cursor after the pattern was
    // copied.
    EXPECT_EQ(before.cells, con.Screen().cells);
    EXPECT_EQ((TextWindow{30, 3, 40, 6}), con.Window());
    EXPECT_EQ(14, con.TextColour());
  }
}

// DrawFrame leaves the status line's colours, black on light grey, in force. A caller that wants
// other colours inside the frame has to set them after the call, not before.
TEST_F(FurnitureTest, TextAfterAFrameIsBlackOnLightGrey) {
  console.SetTextColour(15);
  console.SetBackground(1);
  DrawFrame(console, 5, 10, 75, 15);
  console.WriteText("Hi");
  ExpectRun(console.Screen(), 6, 11, "Hi", 0, 7);
}

TEST_F(FurnitureTest, WorkFrameIsWhiteOnBlueAndLeavesItsInsideYellowOnBlue) {
  PaintPattern(console);
  WorkFrame(console);
  ExpectGolden(console.Screen(), "work_frame");
  EXPECT_EQ((TextWindow{2, 2, 79, 23}), console.Window());
  ExpectCursorAt(console, 2, 2);
  EXPECT_EQ(14, console.TextColour());
  EXPECT_EQ(1, console.Background());
  // Drawing the work frame makes no sound and reads no key.
  EXPECT_TRUE(terminal.Events().empty());
}

// A box to draw, its outer frame and the window expected inside it, both in screen coordinates,
// and the sounds it should make.
struct BoxCase {
  const char* name;
  std::function<void(Console&)> draw;
  TextWindow frame;
  TextWindow inside;
  std::vector<std::string> events;
};

TEST_F(FurnitureTest, BoxesDrawWhiteOnBlueFramesAndLeaveYellowOnBlueWindows) {
  const std::vector<BoxCase> cases = {
      {"MessageBox", MessageBox, {5, 10, 75, 15}, {6, 11, 74, 14}, {}},
      {"FanfareBox", FanfareBox, {20, 10, 60, 12}, {21, 11, 59, 11}, kFanfare},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh terminal per box keeps the fanfare's events out of the other box's log.
    HeadlessTerminal term;
    Console con(term, term);
    const ScreenImage before = PaintPattern(con);
    c.draw(con);
    ExpectFrame(con.Screen(), c.frame.left, c.frame.top, c.frame.right, c.frame.bottom, 15, 1);
    ExpectRun(con.Screen(), c.frame.left, c.frame.bottom + 1, Repeat(c.frame.right - c.frame.left + 1, ' '), 15, 0);
    ExpectStatusLine(con.Screen());
    ExpectUnchangedOutside(before, con.Screen(),
                           {{c.frame.left, c.frame.top, c.frame.right, c.frame.bottom + 1}, {2, 25, 17, 25}});
    EXPECT_EQ(c.inside, con.Window());
    ExpectCursorAt(con, c.inside.left, c.inside.top);
    // The text colour differs from the frame's 15, so the box must set it again after the frame is
    // drawn.
    EXPECT_EQ(14, con.TextColour());
    EXPECT_EQ(1, con.Background());
    EXPECT_EQ(c.events, term.Events());
  }
}

TEST_F(FurnitureTest, FanfareBoxPlaysTheFanfareBeforeDrawing) {
  const ScreenImage before = PaintPattern(console);
  FanfareBox(console);
  // Each of the four pauses presents the screen, so there is one shot per tone, and all of them
  // must still show the old screen.
  ASSERT_EQ(4u, terminal.shots.size());
  for (const RecordingTerminal::Shot& shot : terminal.shots) EXPECT_EQ(before, shot.screen);
  // Seven events come before the last shot: three tones with their pauses, then the tone 880. The
  // fourth pause and the silence are logged after it.
  EXPECT_EQ(7u, terminal.shots.back().eventsBefore) << "shown while the last tone sounds";
  EXPECT_NE(before, console.Screen());
}

// A cue and the exact events it should log, in order.
struct CueCase {
  const char* name;
  void (*cue)(Console&);
  std::vector<std::string> events;
};

TEST_F(FurnitureTest, CuesPlayEachToneForOneHundredMillisecondsThenFallSilent) {
  const std::vector<CueCase> cases = {
      {"beep", CueBeep, {"tone 440", "pause 100", "silence"}},
      {"fanfare", CueFanfare, kFanfare},
      {"start", CueStart, {"tone 256", "pause 100", "tone 512", "pause 100", "silence"}},
      {"exit", CueExit, {"tone 512", "pause 100", "tone 256", "pause 100", "silence"}},
  };
  for (const CueCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessTerminal term;
    Console con(term, term);
    const ScreenImage before = con.Screen();
    c.cue(con);
    EXPECT_EQ(c.events, term.Events());
    // A cue only makes sound; the cells, the cursor and the rest of the screen image stay as they
    // were.
    EXPECT_EQ(before, con.Screen());
  }
}

TEST_F(FurnitureTest, StartScreenPlaysBothTonesBeforeTheScreenChanges) {
  const ScreenImage before = PaintPattern(console);
  console.SetWindow(10, 10, 20, 20);
  StartScreen(console);
  EXPECT_EQ((std::vector<std::string>{"tone 256", "pause 100", "tone 512", "pause 100", "silence"}),
            terminal.Events());
  ASSERT_EQ(2u, terminal.shots.size());
  // The three events are the first tone, its pause and the second tone, so the old screen is still
  // up while the second one sounds.
  EXPECT_EQ(3u, terminal.shots[1].eventsBefore) << "shown during the second tone";
  for (const RecordingTerminal::Shot& shot : terminal.shots) {
    // Setting the small window moved the cursor after the copy was made, so only the cells can be
    // expected to match.
    EXPECT_EQ(before.cells, shot.screen.cells);
  }
  // Every cell of the screen must be blank, so the small window set above has to be widened before
  // the clearing.
  for (const Cell& cell : console.Screen().cells) EXPECT_EQ((Cell{' ', 14, 1}), cell);
  EXPECT_EQ((TextWindow{1, 1, 80, 25}), console.Window());
  ExpectCursorAt(console, 1, 1);
  EXPECT_EQ(14, console.TextColour());
  EXPECT_EQ(1, console.Background());
}

TEST_F(FurnitureTest, ResetScreenBlanksTheWholeScreenLightGreyOnBlack) {
  PaintPattern(console);
  // A small window and other colours are set first, to show that the reset depends on neither.
  console.SetWindow(10, 10, 20, 20);
  console.SetTextColour(14);
  console.SetBackground(4);
  ResetScreen(console);
  for (const Cell& cell : console.Screen().cells) EXPECT_EQ((Cell{' ', 7, 0}), cell);
  EXPECT_EQ((TextWindow{1, 1, 80, 25}), console.Window());
  ExpectCursorAt(console, 1, 1);
  EXPECT_EQ(7, console.TextColour());
  EXPECT_EQ(0, console.Background());
}

// Hiding sets the bit worth 32 in the start line and showing clears it, so the shape itself is
// never lost: 6 becomes 38 and then 6 again. Both are repeated because a second call must change
// nothing; adding 32 twice, for example, would give 70.
TEST_F(FurnitureTest, HidingAndShowingTheCursorKeepsItsShape) {
  for (const CursorShape shape : {CursorShape{6, 7}, CursorShape{0, 13}, CursorShape{12, 13}, CursorShape{31, 0}}) {
    SCOPED_TRACE(::testing::Message() << int{shape.start} << "-" << int{shape.end});
    console.WriteCursorShape(shape);
    const CursorShape hidden{static_cast<std::uint8_t>(shape.start | 32), shape.end};
    HideCursor(console);
    EXPECT_EQ(hidden, console.ReadCursorShape());
    HideCursor(console);
    EXPECT_EQ(hidden, console.ReadCursorShape());
    EXPECT_FALSE(console.Screen().cursorVisible);
    ShowCursor(console);
    EXPECT_EQ(shape, console.ReadCursorShape());
    EXPECT_TRUE(console.Screen().cursorVisible);
    ShowCursor(console);
    EXPECT_EQ(shape, console.ReadCursorShape());
  }
}

TEST_F(FurnitureTest, KeyCellWaitClearsTheKeyCellBlackOnBlack) {
  const ScreenImage before = PaintPattern(console);
  console.SetTextColour(14);
  console.SetBackground(1);
  terminal.Key(KeyEvent::Char('q')).Key(keys::kDown);
  EXPECT_EQ('q', KeyCellWait(console));
  // The terminal's copy was made just before the key was read, so this proves the cell was already
  // black while the user was being waited for.
  ExpectRun(terminal.Shown(), 1, 25, " ", 0, 0);
  ExpectUnchangedOutside(before, console.Screen(), {{1, 25, 1, 25}});
  EXPECT_EQ((TextWindow{1, 25, 1, 25}), console.Window());
  EXPECT_EQ(0, console.TextColour());
  EXPECT_EQ(0, console.Background());
  // An extended key returns only its leading zero here. The scan code stays pending, and the
  // caller must fetch it with GetKey or the next read will receive it.
  EXPECT_EQ(0, KeyCellWait(console));
  EXPECT_EQ(scan::kDown, console.GetKey());
}

// Unlike KeyCellWait, this one leaves the cell's contents and the current colours alone. It still
// narrows the window to that one cell, so a caller has to set its own window before writing again.
TEST_F(FurnitureTest, ShortKeyCellWaitLeavesTheCellAndTheColours) {
  const ScreenImage before = PaintPattern(console);
  console.SetTextColour(14);
  console.SetBackground(1);
  terminal.Key(KeyEvent::Char('y'));
  EXPECT_EQ('y', ShortKeyCellWait(console));
  EXPECT_EQ(before.cells, terminal.Shown().cells);
  EXPECT_EQ(before.cells, console.Screen().cells);
  EXPECT_EQ((TextWindow{1, 25, 1, 25}), console.Window());
  EXPECT_EQ(14, console.TextColour());
  EXPECT_EQ(1, console.Background());
}

TEST_F(FurnitureTest, AwaitKeyThrowsTheKeyAwayAndDrawsTheWorkFrame) {
  PaintPattern(console);
  terminal.Key(KeyEvent::Char('x')).Key(KeyEvent::Char('z'));
  AwaitKey(console);
  // One key is used up and the other stays queued, so a single press answers a single wait.
  EXPECT_EQ(1u, terminal.KeysLeft());
  // The last screen shown dates from the key read, with the key cell blanked. The work frame is
  // drawn after that and so is found only in the console's own image.
  ExpectRun(terminal.Shown(), 1, 25, " ", 0, 0);
  ExpectGolden(console.Screen(), "work_frame");
  EXPECT_EQ((TextWindow{2, 2, 79, 23}), console.Window());
  EXPECT_EQ(14, console.TextColour());
  EXPECT_EQ(1, console.Background());
  EXPECT_EQ('z', console.GetKey());
}

TEST_F(FurnitureTest, AwaitKeyAndGetWholeKeyLeaveNoScanCodeBehind) {
  // Down's scan code is 80, the letter P: left pending, the next screen would read it as P.
  terminal.Keys({keys::kDown, KeyEvent::Char('b'), keys::kDown, KeyEvent::Char('c')});
  AwaitKey(console);
  EXPECT_EQ('b', console.GetKey());
  // Returns the zero of the extended key but also takes its scan code away, so the next read gives
  // c and not 80.
  EXPECT_EQ(0, GetWholeKey(console));
  EXPECT_EQ('c', console.GetKey());
}

}  // namespace
}  // namespace cheatfolio
