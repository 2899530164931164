// The read-only view of one text page, 21 lines at a time.
#pragma once

#include "db/game_record.h"
#include "print_queue/printout.h"
#include "screen/console.h"

namespace cheatfolio {

// Shows `page` from line 1 in the work frame and scrolls it with Up and Down (or "H" and "P")
// within lines 1 to max(lastUsed, 21); Esc returns.
void ViewPage(Console& console, const TextPage& page, int lastUsed);

}  // namespace cheatfolio
