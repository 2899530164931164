// Wrapping a cheat ("DESCRIPTION: CODE") into the lines of a page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cheatfolio {

// `text` (code page 437, one byte a character) in lines of at most `width` characters. A line
// ends at the last boundary that lets it hold the most: before a blank (the blanks at a break
// are dropped) or after a "+" (which stays at the end of its line, as code lists are written).
// A run with no boundary within `width` characters is cut there. Blanks at the start of the
// text are dropped, and a line never ends in blanks.
std::vector<std::string> WrapAtBoundaries(std::string_view text, std::size_t width);

}  // namespace cheatfolio
