#include "screen/terminal_modes.h"

#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "screen/signal_state.h"

namespace cheatfolio {

// Raw mode, except that the interrupt character still raises SIGINT (Ctrl-Break); when SIGINT
// was ignored at start, Ctrl-C arrives as its byte instead, which the key decoder reads as
// Ctrl-Break. Ctrl-\ and Ctrl-Z arrive as plain keys; NOFLSH keeps an interrupt from cutting a
// frame in half.
termios RawModes(const termios& saved, bool interruptSignals) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (!interruptSignals) raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  return raw;
}

// write(2) (through WriteFully) and tcsetattr(3) only. TCSANOW, so that a terminal that has
// stalled cannot hold up the way out. Marked given back only once done: a signal that comes in
// the middle gives it back again whole.
void GiveBack() {
  if (!signalState.active) return;
  WriteFully(signalState.fd, signalState.strings.giveBack[signalState.keysPushed != 0 ? 1 : 0].View());
  signalState.keysPushed = 0;
  ::tcsetattr(signalState.fd, TCSANOW, &signalState.saved);
  signalState.active = 0;
}

void TakeAgain() {
  ::tcsetattr(signalState.fd, TCSANOW, &signalState.raw);
  const bool push = signalState.keysWanted != 0;
  WriteFully(signalState.fd, signalState.strings.takeAgain[push ? 1 : 0].View());
  signalState.keysPushed = push ? 1 : 0;
  signalState.active = 1;
}

namespace {

bool Fill(FixedBytes& fixed, std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  if (size > fixed.bytes.size()) return false;
  fixed.size = 0;
  for (const std::string_view part : parts) fixed.size += part.copy(fixed.bytes.data() + fixed.size, part.size());
  return true;
}

}  // namespace

bool PrepareTerminalStrings(std::string_view enableLineDrawing, std::string_view lineDrawingOff) {
  // The protocol is pushed onto the alternate screen, which keeps a stack of its own, so it is
  // popped before the terminal's own screen comes back.
  TerminalStrings strings;
  const bool fit = Fill(strings.takeAgain[0], {kTakeOver, enableLineDrawing}) &&
                   Fill(strings.takeAgain[1], {kTakeOver, enableLineDrawing, kPushKeyboardProtocol}) &&
                   Fill(strings.giveBack[0], {lineDrawingOff, kGiveBack}) &&
                   Fill(strings.giveBack[1], {kPopKeyboardProtocol, lineDrawingOff, kGiveBack});
  if (!fit) {
    PrepareTerminalStrings("", "");
    return false;
  }
  signalState.strings = strings;
  return true;
}

void WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the device is gone; nothing more can be shown
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace cheatfolio
