// Screens as text for golden comparisons: 25 lines of characters (UTF-8), then, where colours
// matter, 25 lines of foreground colours and 25 of backgrounds, one hexadecimal digit a cell.
#pragma once

#include <string>

#include "screen/terminal.h"

namespace cheatfolio::testing {

std::string ScreenCharacters(const ScreenImage& screen);
std::string ScreenColours(const ScreenImage& screen);
// The characters of one screen row, columns `from` to `to`, as UTF-8.
std::string RowText(const ScreenImage& screen, int row, int from = 1, int to = 80);

// Compares a screen with tests/golden/<name>.txt; with CHEATFOLIO_UPDATE_GOLDEN=1 in the
// environment the file is written instead (review every such file by hand before committing).
void ExpectGolden(const ScreenImage& screen, const std::string& name, bool withColours = true);

}  // namespace cheatfolio::testing
