// Checks of console cells for the screen tests: a patterned screen against which any touched
// cell shows, and exact runs of characters and colours.
#pragma once

#include <initializer_list>
#include <string_view>

#include "screen/console.h"

namespace cheatfolio::testing {

inline constexpr int kPatternForeground = 2;
inline constexpr int kPatternBackground = 3;

// Covers the screen with letters that differ from cell to cell, green on cyan (the bottom-right
// cell, which cannot be written without scrolling, stays as it was), and gives back the whole
// window in the console's start-up colours with the cursor at the top left.
ScreenImage PaintPattern(Console& console);

// Every cell outside the rectangles `inside` is as it was in `before`.
void ExpectUnchangedOutside(const ScreenImage& before, const ScreenImage& after,
                            std::initializer_list<TextWindow> inside);

// The cells from (column, row) rightwards hold `text` (code page 437 bytes) in fg on bg.
void ExpectRun(const ScreenImage& screen, int column, int row, std::string_view text, int fg, int bg);

// The console's cursor in screen coordinates.
void ExpectCursorAt(Console& console, int column, int row);

}  // namespace cheatfolio::testing
