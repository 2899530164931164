// The one place the signal handlers may touch: the terminal the program has taken over, the
// flags the handlers leave for the key loop, and the hook a signal that ends the program calls.
// A handler has no other way to reach them than a variable of the program's own. It holds one
// terminal at a time, is filled before the handlers are installed, and only the real terminal's
// own files (real_terminal, terminal_modes, terminal_signals) use it.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <atomic>
#include <csignal>

namespace cheatfolio {

// What else a signal that ends the program must stop at once; async-signal-safe.
using EndingSignalHook = void (*)();

struct SignalState {
  // The controlling terminal and its modes: as found, and raw as the program uses them.
  int fd = -1;
  termios saved{};
  termios raw{};
  // The write end of the pipe through which a handler wakes the key loop.
  int wakeWrite = -1;
  // The terminal is in raw mode on the alternate screen.
  volatile std::sig_atomic_t active = 0;
  // Given back for a stop: taken again when the program continues in the foreground.
  volatile std::sig_atomic_t givenBackForStop = 0;
  // For the key loop: Ctrl-C was pressed (or the terminal has gone); the size may have changed.
  volatile std::sig_atomic_t breakRequested = 0;
  volatile std::sig_atomic_t resized = 0;
  // The actions there were before the handlers, to put back and to end the program with.
  std::array<struct sigaction, NSIG> previous{};
  // A signal ignored when the program started (nohup, trap '' HUP) stays ignored: no handler.
  std::array<bool, NSIG> installed{};
  std::atomic<EndingSignalHook> endingHook{nullptr};
};
static_assert(std::atomic<EndingSignalHook>::is_always_lock_free, "a handler may read the hook");

extern constinit SignalState signalState;

}  // namespace cheatfolio
