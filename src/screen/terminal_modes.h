// The terminal as the program uses it (raw modes on the alternate screen) and the giving back
// of it as it was found, which a signal handler may do at any moment.
#pragma once

#include <termios.h>

#include <string_view>

namespace cheatfolio {

// Alternate screen; save xterm's "Alt sends ESC" setting and turn it on; autowrap off so that
// writing the bottom-right cell cannot scroll the terminal.
inline constexpr std::string_view kTakeOver = "\x1b[?1049h\x1b[?1036s\x1b[?1036h\x1b[?7l";
// Reset colours and the scrolling region, show the cursor, autowrap on, the Alt setting back,
// leave the alternate screen.
// Fixed in advance so that a signal handler can write it as it stands.
inline constexpr std::string_view kGiveBack = "\x1b[0m\x1b[r\x1b[?25h\x1b[?7h\x1b[?1036r\x1b[?1049l";

// The keyboard protocol (kitty and its kin): asked for at start with its query and, since a
// terminal that does not know the query ignores it, the device attributes query that every
// terminal answers; where the terminal answers the first, "disambiguate escape codes" is
// pushed, so that Esc arrives as a sequence of its own and needs no wait. Popped again when
// the terminal is given back or lent to an outside wait (a printer, a FIFO).
inline constexpr std::string_view kAskKeyboardProtocol = "\x1b[?u\x1b[c";
inline constexpr std::string_view kPushKeyboardProtocol = "\x1b[>1u";
inline constexpr std::string_view kPopKeyboardProtocol = "\x1b[<u";

// Fills in signalState's strings: kTakeOver and kGiveBack, with the keyboard protocol's push and
// pop, and what makes the terminal's line-drawing set ready (`enableLineDrawing`, after the
// take-over) and switches it off (`lineDrawingOff`, in the give-back, for a frame a signal cut
// short). False, and the line-drawing parts left out, when they do not fit.
bool PrepareTerminalStrings(std::string_view enableLineDrawing, std::string_view lineDrawingOff);

// The modes the program reads keys and draws in, made from those the terminal was found in.
// `interruptSignals`: the interrupt character raises SIGINT (Ctrl-Break) rather than arriving as
// its byte.
termios RawModes(const termios& saved, bool interruptSignals);

// Gives the taken terminal back: the keyboard protocol popped where it is pushed, kGiveBack and
// the modes it was found in; nothing when it is not taken. Async-signal-safe.
void GiveBack();
// The answer to the device attributes, when it has not come by the time a signal ends the
// program, waited for as the program's own end waits for it (up to 250 ms) and read away with
// whatever came before it, so that it does not land in the shell's input as letters. Called with
// the terminal still taken, whose raw modes echo nothing. Async-signal-safe.
void SwallowAwaitedReply();
// Takes it again after a stop: the raw modes, kTakeOver and the keyboard protocol pushed again
// where it was wanted. Async-signal-safe.
void TakeAgain();

// Writes all of `bytes` to a descriptor, as far as it takes them. Async-signal-safe.
void WriteFully(int fd, std::string_view bytes);

}  // namespace cheatfolio
