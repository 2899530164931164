#include "screen/renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace cheatfolio {
namespace {

constexpr TerminalSize kExact{80, 25};

std::string Cup(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

// A light grey on black screen with yellow "AB" on blue at the top left, cursor after it.
ScreenImage FirstScreen() {
  ScreenImage screen;
  screen.At(1, 1) = Cell{'A', 14, 1};
  screen.At(2, 1) = Cell{'B', 14, 1};
  screen.cursorColumn = 3;
  screen.cursorRow = 1;
  return screen;
}

// The bytes of a whole first frame of FirstScreen(), at an offset into the terminal.
std::string FirstFrame(int top, int left, const std::string& yellowOnBlue, const std::string& greyOnBlack) {
  std::string frame = "\x1b[?25l\x1b[0m\x1b[2J";
  frame += Cup(top + 1, left + 1) + "\x1b[" + yellowOnBlue + "mAB\x1b[" + greyOnBlack + "m" + std::string(78, ' ');
  for (int row = 2; row <= 25; ++row) frame += Cup(top + row, left + 1) + std::string(80, ' ');
  return frame + Cup(top + 1, left + 3) + "\x1b[?25h";
}

TEST(Renderer, DrawsTheFirstFrameWholeThenOnlyTheChangedRuns) {
  Renderer renderer(ColourMode::kSixteen);
  ScreenImage screen = FirstScreen();
  EXPECT_EQ(renderer.Frame(screen, kExact), FirstFrame(0, 0, "93;44", "37;40"));

  // Two cells change: one in the colours already set, one light red on red with a PC symbol.
  screen.At(5, 3) = Cell{'x', 7, 0};
  screen.At(40, 10) = Cell{1, 12, 4};
  EXPECT_EQ(renderer.Frame(screen, kExact),
            "\x1b[?25l" + Cup(3, 5) + "x" + Cup(10, 40) + "\x1b[91;41m\xe2\x98\xba" + Cup(1, 3) + "\x1b[?25h");

  EXPECT_EQ(renderer.Frame(screen, kExact), "");

  // A run of three, the last at the right edge, where the cursor stays; then the cursor hides.
  screen.At(78, 25) = Cell{0x7F, 12, 4};
  screen.At(79, 25) = Cell{0xB0, 12, 4};
  screen.At(80, 25) = Cell{0, 7, 4};
  screen.cursorVisible = false;
  EXPECT_EQ(renderer.Frame(screen, kExact),
            "\x1b[?25l" + Cup(25, 78) + "\xe2\x8c\x82\xe2\x96\x91\x1b[37m ");
  screen.cursorVisible = true;
  screen.cursorColumn = 4;
  EXPECT_EQ(renderer.Frame(screen, kExact), Cup(1, 4) + "\x1b[?25h");

  // Typing at the cursor: the terminal's cursor is on the cell already, and the echo leaves it
  // where the screen's cursor now is, so there is no move at all.
  screen.At(4, 1) = Cell{'C', 7, 0};
  screen.cursorColumn = 5;
  EXPECT_EQ(renderer.Frame(screen, kExact), "\x1b[?25l\x1b[40mC\x1b[?25h");
}

// Rows of letters, row r all of the letter `first` + r - 1 (round from z to a), light grey on
// black, the cursor hidden.
ScreenImage LetterRows(char first) {
  ScreenImage screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    const char letter = static_cast<char>('a' + (first - 'a' + row - 1) % 26);
    for (int column = 1; column <= kScreenColumns; ++column) screen.At(column, row).ch = static_cast<std::uint8_t>(letter);
  }
  screen.cursorVisible = false;
  return screen;
}

TEST(Renderer, RowsThatMovedByOneGoThroughTheScrollingRegion) {
  Renderer renderer(ColourMode::kSixteen);
  renderer.Frame(LetterRows('a'), kExact);
  // Up by one: the region is the whole screen, index at its bottom, and only the row that came
  // in is written.
  EXPECT_EQ(renderer.Frame(LetterRows('b'), kExact), "\x1b[1;25r" + Cup(25, 1) + "\x1b" "D" + std::string(80, 'z'));
  // Again: the region is set already, and the cursor is on its bottom row.
  EXPECT_EQ(renderer.Frame(LetterRows('c'), kExact), "\x1b" "D" + Cup(25, 1) + std::string(80, 'a'));
  // Down by one: reverse index at the region's top.
  EXPECT_EQ(renderer.Frame(LetterRows('b'), kExact), Cup(1, 1) + "\x1b" "M" + std::string(80, 'b'));
  // Rows 5 to 20 alone: a region of their own.
  ScreenImage part = LetterRows('b');
  for (int row = 5; row <= 19; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) part.At(column, row) = LetterRows('b').At(column, row + 1);
  }
  for (int column = 1; column <= kScreenColumns; ++column) part.At(column, 20).ch = '#';
  EXPECT_EQ(renderer.Frame(part, kExact), "\x1b[5;20r" + Cup(20, 1) + "\x1b" "D" + std::string(80, '#'));
  // A row that moved alone is written as it stands.
  ScreenImage one = part;
  for (int column = 1; column <= kScreenColumns; ++column) one.At(column, 3) = part.At(column, 4);
  EXPECT_EQ(renderer.Frame(one, kExact), Cup(3, 1) + std::string(80, 'e'));
}

TEST(Renderer, BesideACentredScreenTheRowThatComesInIsBlankInTheTerminalsOwnColours) {
  Renderer renderer(ColourMode::kSixteen);
  ScreenImage blue = LetterRows('a');
  for (Cell& cell : blue.cells) cell.bg = 1;
  renderer.Frame(blue, {100, 30});
  ScreenImage moved = blue;
  for (int row = 1; row < kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) moved.At(column, row) = blue.At(column, row + 1);
  }
  for (int column = 1; column <= kScreenColumns; ++column) moved.At(column, 25).ch = 'z';
  EXPECT_EQ(renderer.Frame(moved, {100, 30}),
            "\x1b[0m\x1b[3;27r" + Cup(27, 11) + "\x1b" "D\x1b[37;44m" + std::string(80, 'z'));
}

TEST(Renderer, CentresTheScreenInALargerTerminalAndRedrawsAllAfterAResize) {
  Renderer renderer(ColourMode::kSixteen);
  const ScreenImage screen = FirstScreen();
  EXPECT_EQ(renderer.Frame(screen, {101, 30}), FirstFrame(2, 10, "93;44", "37;40"));
  EXPECT_EQ(renderer.Frame(screen, kExact), FirstFrame(0, 0, "93;44", "37;40"));
  renderer.Invalidate();
  EXPECT_EQ(renderer.Frame(screen, kExact), FirstFrame(0, 0, "93;44", "37;40"));
}

TEST(Renderer, AfterInvalidateDrawsAsOnAFreshTerminal) {
  // The terminal was given to the shell, which showed its cursor, and taken again: the whole
  // frame is sent as the first one was, the cursor hidden again.
  Renderer renderer(ColourMode::kSixteen);
  ScreenImage screen = FirstScreen();
  screen.cursorVisible = false;
  const std::string first = renderer.Frame(screen, kExact);
  EXPECT_EQ(first, FirstFrame(0, 0, "93;44", "37;40").substr(0, first.size()));
  renderer.Invalidate();
  EXPECT_EQ(renderer.Frame(screen, kExact), first);
}

TEST(Renderer, ShowsANoticeWhileTheTerminalIsTooSmall) {
  Renderer renderer(ColourMode::kSixteen);
  const ScreenImage screen = FirstScreen();
  renderer.Frame(screen, kExact);
  EXPECT_EQ(renderer.Frame(screen, {70, 20}),
            "\x1b[?25l\x1b[0m\x1b[2J" + Cup(1, 1) +
                "Cheatfolio needs a terminal of at least 80 x 25; this one is 70 x 20." + Cup(2, 1) +
                "Make the window larger.");
  EXPECT_EQ(renderer.Frame(screen, {70, 20}), "");
  // Narrower than the notice: it is wrapped at blanks, and what to do starts a row of its own.
  EXPECT_EQ(renderer.Frame(screen, {30, 10}), "\x1b[0m\x1b[2J" + Cup(1, 1) + "Cheatfolio needs a terminal of" +
                                                  Cup(2, 1) + "at least 80 x 25; this one is" + Cup(3, 1) +
                                                  "30 x 10." + Cup(4, 1) + "Make the window larger.");
  // The size most terminals open at.
  EXPECT_EQ(renderer.Frame(screen, {80, 24}),
            "\x1b[0m\x1b[2J" + Cup(1, 1) + "Cheatfolio needs a terminal of at least 80 x 25; this one is 80 x 24." +
                Cup(2, 1) + "Make the window one row taller.");
  // Large enough again: the whole screen, the cursor shown again.
  const std::string full = FirstFrame(0, 0, "93;44", "37;40");
  EXPECT_EQ(renderer.Frame(screen, kExact), full.substr(std::string("\x1b[?25l").size()));
}

// One row taller only where that is all that is missing.
TEST(Renderer, TheNoticeSaysWhatToDo) {
  const std::pair<TerminalSize, std::string> cases[] = {
      {{80, 24}, "this one is 80 x 24.\nMake the window one row taller."},
      {{132, 24}, "this one is 132 x 24.\nMake the window one row taller."},
      {{80, 23}, "this one is 80 x 23.\nMake the window larger."},
      {{79, 25}, "this one is 79 x 25.\nMake the window larger."},
      {{79, 24}, "this one is 79 x 24.\nMake the window larger."},
  };
  for (const auto& [size, end] : cases) {
    EXPECT_EQ(TooSmallNotice(size), "Cheatfolio needs a terminal of at least 80 x 25; " + end);
  }
}

TEST(Renderer, ColourModes) {
  struct ModeCase {
    ColourMode mode;
    std::string yellowOnBlue, greyOnBlack, darkRedAfterYellow, whiteAfterDarkRed;
  };
  const ModeCase cases[] = {
      {ColourMode::kSixteen, "93;44", "37;40", "31", "97"},
      {ColourMode::kLinuxConsole, "1;33;44", "22;37;40", "22;31", "1;37"},
      {ColourMode::k256, "38;5;227;48;5;19", "38;5;248;48;5;16", "38;5;124", "38;5;231"},
  };
  for (const ModeCase& c : cases) {
    Renderer renderer(c.mode);
    ScreenImage screen = FirstScreen();
    EXPECT_EQ(renderer.Frame(screen, kExact), FirstFrame(0, 0, c.yellowOnBlue, c.greyOnBlack));
    screen.At(10, 2) = Cell{'Y', 14, 1};
    screen.At(11, 2) = Cell{'r', 4, 1};
    screen.At(12, 2) = Cell{'w', 15, 1};
    EXPECT_EQ(renderer.Frame(screen, kExact), "\x1b[?25l" + Cup(2, 10) + "\x1b[" + c.yellowOnBlue + "mY\x1b[" +
                                                  c.darkRedAfterYellow + "mr\x1b[" + c.whiteAfterDarkRed + "mw" +
                                                  Cup(1, 3) + "\x1b[?25h");
  }
}

TEST(Renderer, NearestXtermColoursAndModeChoice) {
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(Xterm256Index(colour), expected[colour]) << colour;

  EXPECT_EQ(ColourModeFor("linux", ""), ColourMode::kLinuxConsole);
  EXPECT_EQ(ColourModeFor("xterm-256color", ""), ColourMode::k256);
  EXPECT_EQ(ColourModeFor("tmux-256color", ""), ColourMode::k256);
  EXPECT_EQ(ColourModeFor("xterm", "truecolor"), ColourMode::k256);
  EXPECT_EQ(ColourModeFor("screen", ""), ColourMode::kSixteen);
  EXPECT_EQ(ColourModeFor("", ""), ColourMode::kSixteen);
}

}  // namespace
}  // namespace cheatfolio
