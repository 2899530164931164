#include "screen/terminal_modes.h"

#include <unistd.h>

#include <cerrno>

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
  WriteFully(signalState.fd, kGiveBack);
  ::tcsetattr(signalState.fd, TCSANOW, &signalState.saved);
  signalState.active = 0;
}

void TakeAgain() {
  ::tcsetattr(signalState.fd, TCSANOW, &signalState.raw);
  WriteFully(signalState.fd, kTakeOver);
  signalState.active = 1;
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
