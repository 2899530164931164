// The furniture every screen is built from: frames, the status line, the key cell and its
// waits, whole-screen resets, the cursor's visibility, and the sound cues as tones and pauses on
// the console's speaker (what sounds them is the speaker the program's main gives the console).
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/console.h"

namespace cheatfolio {

namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kRed = 4;
inline constexpr int kLightGrey = 7;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
}  // namespace colour

inline constexpr std::string_view kStatusText = " Cheatfolio V1.1";
inline constexpr int kKeyCellColumn = 1;
inline constexpr int kKeyCellRow = 25;

// The double-line frame over columns x1 to x2 and rows y1 to y2 (y2 at most 24) in the colours
// in force; clears the row below it on black and writes the status line. Leaves the inner window
// set and black on light grey. A frame that cannot be drawn so (y2 of 25, x1 >= x2, y1 >= y2,
// or off the screen) changes nothing.
void DrawFrame(Console& console, int x1, int y1, int x2, int y2);
// " Cheatfolio V1.1", black on light grey, from column 2 of row 25.
void StatusLine(Console& console);
// Row 25 as the work frame leaves it, blank on black with the status line, for a screen that
// has written over it. Leaves the status line's window and colours.
void WorkFrameStatusRow(Console& console);
void FullWindow(Console& console);
// The full-screen frame: white on blue, leaving the window (2, 2)-(79, 23) yellow on blue.
void WorkFrame(Console& console);
// The notice box (5, 10)-(75, 15), leaving the window (6, 11)-(74, 14) yellow on blue.
void MessageBox(Console& console);
// The fanfare, then the box (20, 10)-(60, 12), leaving its one-row window yellow on blue.
void FanfareBox(Console& console);

// The key cell: the window of column 1 of row 25.
void KeyCell(Console& console);
// Clears the key cell black on black and reads a key there.
std::uint8_t KeyCellWait(Console& console);
// Reads a key in the key cell without clearing it, so that a box on the screen stays untouched.
std::uint8_t ShortKeyCellWait(Console& console);
// A key-cell wait whose key is thrown away, scan code and all, then the full window and the work
// frame. The page editor opens next: a scan code left pending would be typed into the page as a
// character (Down, 80, as the letter P).
void AwaitKey(Console& console);
// One key whose code is all that matters: 0 for an extended key, whose scan code is read too and
// dropped, so that it cannot reach the next screen as a key of its own.
std::uint8_t GetWholeKey(Console& console);

// Blank yellow on blue after the start cue.
void StartScreen(Console& console);
// Blank light grey on black.
void ResetScreen(Console& console);

void HideCursor(Console& console);
void ShowCursor(Console& console);

void CueBeep(Console& console);
void CueFanfare(Console& console);
void CueStart(Console& console);
void CueExit(Console& console);

}  // namespace cheatfolio
