/*
 * Paints a known pattern on a console and compares screen images cell by cell. The image
 * PaintPattern returns can serve as the before image for ExpectUnchangedOutside. Mismatches go
 * through EXPECT_EQ, so a check carries on past the first wrong cell.
 */
#include "screen/screen_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace cheatfolio::testing {

ScreenImage PaintPattern(Console& console) {
  const std::uint8_t fg = console.TextColour();
  const std::uint8_t bg = console.Background();
  console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  console.SetTextColour(kPatternForeground);
  console.SetBackground(kPatternBackground);
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (row == kScreenRows && column == kScreenColumns) break;
      // Cell (1, 1) gets 'c', and its right and lower neighbours both get 'd', so text shifted by
      // one cell shows.
      text += static_cast<char>('a' + (row + column) % 26);
    }
  }
  console.WriteText(text);
  // Setting the window again brings the cursor back from the end of the pattern.
  console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  console.SetTextColour(fg);
  console.SetBackground(bg);
  return console.Screen();
}

void ExpectUnchangedOutside(const ScreenImage& before, const ScreenImage& after,
                            std::initializer_list<TextWindow> inside) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Window edges count as inside; with an empty list the whole screen is compared.
      const bool in = std::any_of(inside.begin(), inside.end(), [&](const TextWindow& w) {
        return column >= w.left && column <= w.right && row >= w.top && row <= w.bottom;
      });
      if (!in) {
        EXPECT_EQ(before.At(column, row), after.At(column, row)) << "cell " << column << "," << row;
      }
    }
  }
}

void ExpectRun(const ScreenImage& screen, int column, int row, std::string_view text, int fg, int bg) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = column + static_cast<int>(i);
    // The cast turns a char that may be negative into its code, 0 to 255.
    const Cell expected{static_cast<std::uint8_t>(text[i]), static_cast<std::uint8_t>(fg),
                        static_cast<std::uint8_t>(bg)};
    EXPECT_EQ(expected, screen.At(at, row))
        << "cell " << at << "," << row << " holds " << int{screen.At(at, row).ch} << " in "
        << int{screen.At(at, row).fg} << " on " << int{screen.At(at, row).bg};
  }
}

void ExpectCursorAt(Console& console, int column, int row) {
  const ScreenImage& screen = console.Screen();
  EXPECT_EQ(column, screen.cursorColumn);
  EXPECT_EQ(row, screen.cursorRow);
}

}  // namespace cheatfolio::testing
