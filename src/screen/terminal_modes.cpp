#include "screen/terminal_modes.h"

#include <poll.h>
#include <time.h>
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

namespace {

// Follows the bytes of the device attributes' answer, ESC [ ? digits and semicolons, c.
class ReplyEnd {
 public:
  // True on the answer's last byte.
  bool Ends(char byte) {
    if (byte == '\x1b') {
      step_ = 1;
    } else if (step_ == 1) {
      step_ = byte == '[' ? 2 : 0;
    } else if (step_ == 2) {
      step_ = byte == '?' ? 3 : 0;
    } else if (step_ == 3) {
      if (byte == 'c') return true;
      if ((byte < '0' || byte > '9') && byte != ';') step_ = 0;
    }
    return false;
  }

 private:
  int step_ = 0;
};

long MillisecondsNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace

// poll(2), read(2) and clock_gettime(2) only.
void SwallowAwaitedReply() {
  if (!signalState.active || !signalState.replyAwaited) return;
  const long deadline = MillisecondsNow() + 250;
  ReplyEnd end;
  for (long left = 250; left > 0; left = deadline - MillisecondsNow()) {
    pollfd watched{signalState.fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char bytes[256];
    const ssize_t n = ::read(signalState.fd, bytes, sizeof bytes);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      if (end.Ends(bytes[i])) {
        signalState.replyAwaited = 0;
        return;
      }
    }
  }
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
