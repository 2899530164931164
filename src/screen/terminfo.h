// The terminal's own description in the terminfo database, as far as the real terminal needs it.
#pragma once

#include "screen/terminal_charset.h"

namespace cheatfolio {

// The line-drawing set of the terminal that TERM names (its terminfo entry), for the terminal on
// `fd`; all empty where the entry is missing or has none.
LineDrawingSet LineDrawingOfTerminal(int fd);

}  // namespace cheatfolio
