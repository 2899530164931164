// How each program's main runs its body in the user's terminal and turns the ways it can end
// into an exit code and what the user is left to read.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "screen/console.h"
#include "screen/terminal_charset.h"

namespace cheatfolio {

// How a program ends early after a failure: the line shown at the cursor and written again on
// standard output once the terminal is given back, a plain sentence for standard error, and the
// exit code.
struct EarlyEnd {
  int code;
  std::string line;
  std::string sentence;
};

// What an exception that ended a program's body means for the user; nothing for one the
// program does not know, which then goes on unhandled once the terminal is given back.
using EndExplainer = std::function<std::optional<EarlyEnd>(std::exception_ptr)>;

// Runs `body` on a console in the real terminal, sounding through `speaker`, and gives the exit
// code: body's own after a normal end; after an exception that `explain` knows, its code (its
// line shown on the screen, then on standard output, and its sentence on standard error, once
// the terminal is given back); 255 after Ctrl-Break. Without a controlling terminal it says so
// and gives 1.
int RunInRealTerminal(const std::string& programName, Speaker& speaker, const std::function<int(Console&)>& body,
                      const EndExplainer& explain);

// The text of a screen's rows, blanks at their ends dropped, up to its last row with text: what
// a program leaves for the user to read once the terminal has its own screen back, in the
// terminal's character set.
std::string TextLeftOnScreen(const ScreenImage& screen, const CellCharset& charset = {});

// True when standard output is the controlling terminal itself (not a file or a pipe), so that
// what goes to standard output belongs on the screen.
bool StandardOutputIsTheTerminal();

}  // namespace cheatfolio
