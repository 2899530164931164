// A thread for work the user need not wait for (closing a replaced collection, reading the names
// of the collection at start-up). It starts with every signal blocked, so that Ctrl-C, a resize
// or a stop still reach the program's own thread, which keeps the terminal. It makes its system
// calls through the seam of the code that starts it (system_calls.h), which it holds until its
// work is done.
#pragma once

#include <functional>
#include <thread>

namespace cheatfolio {

// Throws what std::thread throws where no thread can be had (no memory for one, a limit on
// threads); the caller then does the work itself or goes without it.
std::thread StartHelperThread(std::function<void()> work);

}  // namespace cheatfolio
