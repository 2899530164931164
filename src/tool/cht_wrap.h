// Wrapping a cheat ("DESCRIPTION: CODE") into the lines of a page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cheatfolio {

// The blanks in front of each line of a cheat after its first, so that a wrapped line
// ("Power-Ups): 00A9C0F0") does not read as a cheat of its own.
inline constexpr std::size_t kContinuationIndent = 2;

// `text` (code page 437, one byte a character) in lines of at most `width` characters, the lines
// after the first starting with `indent` blanks (which count in their width). A line ends at the
// last boundary that lets it hold the most: before a blank (the blanks at a break are dropped)
// or after a "+" (which stays at the end of its line, as code lists are written), but never
// between a "+" and a blank after it, so that a line that ends in "+" is always continued
// without a blank. A run with no
// boundary within the line's width is cut there. Blanks at the start of the text are dropped,
// and a line never ends in blanks.
std::vector<std::string> WrapAtBoundaries(std::string_view text, std::size_t width, std::size_t indent = 0);

}  // namespace cheatfolio
