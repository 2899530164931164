// How each program's main runs its body in the user's terminal and turns the ways it can end
// into an exit code and what the user is left to read.
#pragma once

#include <functional>
#include <string>

#include "screen/console.h"

namespace cheatfolio {

// Runs `body` on a console in the real terminal and gives the exit code: body's own after a
// normal end, the failure's code after a failed file operation (the failure line shown on the
// screen, then on standard output and a plain sentence on standard error once the terminal is
// given back), 255 after Ctrl-Break. Without a controlling terminal it says so and gives 1.
int RunInRealTerminal(const std::string& programName, const std::function<int(Console&)>& body);

// The text of a screen's rows, blanks at their ends dropped, up to its last row with text: what
// a program leaves for the user to read once the terminal has its own screen back.
std::string TextLeftOnScreen(const ScreenImage& screen);

// True when standard output is the controlling terminal itself (not a file or a pipe), so that
// what goes to standard output belongs on the screen.
bool StandardOutputIsTheTerminal();

}  // namespace cheatfolio
