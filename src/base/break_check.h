// Ctrl-C while the file layer waits in a call that can block: the open of a FIFO that nobody
// reads, a write to a stalled printer. SIGINT interrupts the call (EINTR); the file layer knows
// nothing of the console that turns Ctrl-C into the end of the program, so the program hands it
// a check to run at such a moment.
#pragma once

#include <functional>

namespace cheatfolio {

// Runs the installed check: it ends the program (by throwing) when a break was asked for, and
// returns otherwise. Without a check it returns.
void CheckForBreak();

// Installs `check` for the life of the object; scopes nest.
class ScopedBreakCheck {
 public:
  explicit ScopedBreakCheck(std::function<void()> check);
  ~ScopedBreakCheck();
  ScopedBreakCheck(const ScopedBreakCheck&) = delete;
  ScopedBreakCheck& operator=(const ScopedBreakCheck&) = delete;

 private:
  std::function<void()> previous_;
};

}  // namespace cheatfolio
