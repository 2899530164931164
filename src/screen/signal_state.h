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
#include <cstddef>
#include <string_view>

namespace cheatfolio {

// What else a signal that ends the program must stop at once; async-signal-safe.
using EndingSignalHook = void (*)();

// Bytes fixed before the handlers are installed, which a handler writes as they stand.
struct FixedBytes {
  std::array<char, 96> bytes{};
  std::size_t size = 0;
  std::string_view View() const { return {bytes.data(), size}; }
};

// How the terminal is taken again after a stop and given back, each without and with the
// keyboard protocol (index 0 and 1): what the program pushed onto the terminal is popped, and
// pushed again when it is taken again.
struct TerminalStrings {
  std::array<FixedBytes, 2> takeAgain{};
  std::array<FixedBytes, 2> giveBack{};
};

struct SignalState {
  // The controlling terminal and its modes: as found, and raw as the program uses them.
  int fd = -1;
  termios saved{};
  termios raw{};
  // The write end of the pipe through which a handler wakes the key loop.
  int wakeWrite = -1;
  TerminalStrings strings{};
  // The terminal has been asked its device attributes and its answer has not come yet.
  volatile std::sig_atomic_t replyAwaited = 0;
  // The keyboard protocol is pushed onto the terminal now, for the give-back to pop.
  volatile std::sig_atomic_t keysPushed = 0;
  // It goes on the terminal again when the terminal is taken again after a stop.
  volatile std::sig_atomic_t keysWanted = 0;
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
