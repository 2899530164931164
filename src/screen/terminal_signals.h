// The signals while the program has the terminal. Those that end the program give the terminal
// back first and then take their course; those that stop it (job control) give it back before
// it stops and take it again when it continues in the foreground; Ctrl-C, a resize and a
// continue only set a flag for the key loop and wake it.
#pragma once

#include <signal.h>

#include "screen/signal_state.h"

namespace cheatfolio {

// Sets what the handler of a signal that ends the program calls first, before it gives the
// terminal back: whatever else must stop at once (a tone the device would go on sounding). It
// must be async-signal-safe; nullptr for none. Gives the one set before. Set at start-up, by
// whoever owns what must be stopped.
EndingSignalHook SetEndingSignalHook(EndingSignalHook hook);

// Installs the handlers, keeping the actions there were to put back. A signal ignored at start
// stays ignored, except a resize and a continue, whose loss would leave the screen wrong.
void InstallSignalHandlers();
// Puts the actions back that there were before InstallSignalHandlers.
void UninstallSignalHandlers();
// True when Ctrl-C raises SIGINT with its handler installed (it was not ignored at start).
bool InterruptSignalHandled();

// Holds signals of one kind back for as long as it lives; they come once it has gone.
class SignalsHeldBack {
 public:
  enum class Kind {
    kEnding,      // those that end the program
    kJobControl,  // those that stop it, and the continue
  };
  explicit SignalsHeldBack(Kind kind);
  ~SignalsHeldBack();
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t before_;
};

}  // namespace cheatfolio
