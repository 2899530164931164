#include "screen/real_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "screen/signal_state.h"
#include "screen/terminal_signals.h"
#include "screen/terminfo.h"

namespace cheatfolio {

namespace {

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), as nl_langinfo names it;
// none when the locale is not installed. The program's own locale is put back at once: it stays
// "C". (setlocale rather than newlocale, which keeps its search path for ever when LOCPATH is
// set; this runs once, before any thread of the program's.)
std::optional<std::string> CodesetOfLocale() {
  const char* current = ::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  if (::setlocale(LC_CTYPE, "") == nullptr) return std::nullopt;
  std::string codeset = ::nl_langinfo(CODESET);
  ::setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

// How characters go to the terminal and come back as keys. A locale that is not installed
// leaves both as they were before locales other than UTF-8 were drawn in their own set:
// cells in UTF-8, high bytes UTF-8 or the eighth bit.
struct TerminalCharsets {
  std::string codeset = "UTF-8";
  CellCharset cells;
  KeyCharset keys = KeyEncoding::kEightBit;
};

TerminalCharsets CharsetsOfLocale(int fd) {
  const std::optional<std::string> codeset = CodesetOfLocale();
  if (!codeset) return {};
  TerminalCharsets charsets;
  charsets.codeset = *codeset;
  charsets.cells = CellCharset::ForCodeset(*codeset, *codeset == "UTF-8" ? LineDrawingSet{} : LineDrawingOfTerminal(fd));
  HighByteKeys highBytes{};
  if (charsets.cells.IsUtf8()) {
    charsets.keys = KeyEncoding::kUtf8;
  } else if (charsets.cells.TypedHighBytes(highBytes)) {
    charsets.keys = highBytes;
  }
  return charsets;
}

}  // namespace

std::unique_ptr<RealTerminal> RealTerminal::Open() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios saved{};
  int wake[2];
  if (::tcgetattr(fd, &saved) != 0 || ::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    ::close(fd);
    return nullptr;
  }
  signalState.fd = fd;
  signalState.saved = saved;
  signalState.wakeWrite = wake[1];
  signalState.keysPushed = 0;
  signalState.keysWanted = 0;
  TerminalCharsets charsets = CharsetsOfLocale(fd);
  if (!PrepareTerminalStrings(charsets.cells.EnableLineDrawing(), charsets.cells.LineDrawingOff())) {
    // A terminfo entry whose strings are too long to give back from a signal handler: the lines
    // are drawn in ASCII instead.
    charsets.cells = CellCharset::ForCodeset(charsets.codeset, LineDrawingSet{});
  }
  return std::unique_ptr<RealTerminal>(new RealTerminal(
      fd, wake[0], ColourModeFor(Environment("TERM"), Environment("COLORTERM")), std::move(charsets.cells),
      charsets.keys));
}

void RealTerminal::TakeOver() {
  signalState.breakRequested = 0;
  signalState.resized = 0;
  signalState.givenBackForStop = 0;
  InstallSignalHandlers();
  signalState.raw = RawModes(signalState.saved, InterruptSignalHandled());
  static const bool atExitRegistered = std::atexit(GiveBack) == 0;  // for a call of exit()
  static_cast<void>(atExitRegistered);

  // Started in the background (cheatfolio &), the change of modes stops the program (SIGTTOU)
  // until it is brought to the foreground. An ending signal meanwhile waits until the terminal
  // is known to be raw, so that it cannot be left so.
  {
    const SignalsHeldBack ending(SignalsHeldBack::Kind::kEnding);
    while (::tcsetattr(fd_, TCSADRAIN, &signalState.raw) != 0 && errno == EINTR) {
    }
    signalState.active = 1;
  }
  signalState.replyAwaited = 1;
  WriteFully(fd_, std::string(signalState.strings.takeAgain[0].View()) + std::string(kAskKeyboardProtocol));
  signalState.resized = 1;  // the first look at the size
  TakeResize();
}

RealTerminal::RealTerminal(int fd, int wakeRead, ColourMode mode, CellCharset cells, KeyCharset keys)
    : fd_(fd), wakeRead_(wakeRead), renderer_(mode, std::move(cells)), decoder_(keys) {}

RealTerminal::~RealTerminal() {
  Restore();
  ::close(fd_);
  ::close(wakeRead_);
  ::close(signalState.wakeWrite);
  signalState.fd = -1;
  signalState.wakeWrite = -1;
}

void RealTerminal::Restore() {
  if (restored_) return;
  restored_ = true;
  AwaitLastReply();
  // A stop in the middle could take the terminal again behind the giving back.
  const SignalsHeldBack jobControl(SignalsHeldBack::Kind::kJobControl);
  GiveBack();
  signalState.givenBackForStop = 0;
  UninstallSignalHandlers();
}

void RealTerminal::Write(std::string_view bytes) { WriteFully(fd_, bytes); }

void RealTerminal::TakeResize() {
  if (!signalState.resized) return;
  signalState.resized = 0;
  winsize window{};
  if (::ioctl(fd_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    size_ = {window.ws_col, window.ws_row};
  } else {
    size_ = {};  // a terminal that does not say is taken to be 80 x 25
  }
  renderer_.Invalidate();
}

void RealTerminal::Present(const ScreenImage& screen) {
  TakeResize();
  last_ = screen;
  WriteFully(fd_, renderer_.Frame(screen, size_));  // one frame, one write
}

void RealTerminal::Bell() { WriteFully(fd_, "\a"); }

// With the keyboard protocol pushed, Ctrl-C raises no SIGINT but comes as a key: whatever the
// terminal has sent is read (and held for the key loop) to see whether it is among it.
bool RealTerminal::BreakRequested() {
  if (signalState.keysPushed && !signalState.breakRequested) {
    pollfd watched{fd_, POLLIN, 0};
    if (::poll(&watched, 1, 0) == 1) ReadAvailable();
  }
  return signalState.breakRequested != 0;
}

void RealTerminal::BeginOutsideWait() {
  ++outsideWaits_;
  PushKeysAsWanted();
}

// Once an exception is ending the program, the give-back comes next: nothing is pushed again.
void RealTerminal::EndOutsideWait(bool ending) {
  --outsideWaits_;
  if (!ending) PushKeysAsWanted();
}

void RealTerminal::NoteReplies() {
  for (const TerminalReply reply : decoder_.TakeReplies()) {
    // The flags' answer comes before that to the device attributes, which ends the asking.
    if (reply == TerminalReply::kDeviceAttributes) {
      if (keyProtocol_ == KeyProtocol::kAsked) keyProtocol_ = KeyProtocol::kNotSpoken;
      signalState.replyAwaited = 0;
    } else if (keyProtocol_ == KeyProtocol::kAsked && signalState.replyAwaited) {
      keyProtocol_ = KeyProtocol::kSpoken;
    }
  }
}

void RealTerminal::TakeReplies() {
  NoteReplies();
  PushKeysAsWanted();
}

// The answer to the device attributes, when it has not come by the end (a program that ends
// before its first key), would land in the shell's input as letters: it is waited for a moment
// and swallowed, with whatever came before it.
void RealTerminal::AwaitLastReply() {
  constexpr auto kLastReplyWait = std::chrono::milliseconds(250);
  const auto deadline = std::chrono::steady_clock::now() + kLastReplyWait;
  NoteReplies();
  while (signalState.replyAwaited) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    pollfd watched{fd_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    std::array<char, 256> buffer{};
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n <= 0) return;
    decoder_.Feed({buffer.data(), static_cast<std::size_t>(n)});  // the program reads no more keys
    NoteReplies();
  }
}

void RealTerminal::PushKeysAsWanted() {
  if (signalState.breakRequested) return;  // the program ends: the give-back pops what is pushed
  const bool wanted = keyProtocol_ == KeyProtocol::kSpoken && outsideWaits_ == 0;
  if (wanted == (signalState.keysPushed != 0)) return;
  // The give-back must know what the terminal has: no signal comes between the bytes and the flag.
  const SignalsHeldBack ending(SignalsHeldBack::Kind::kEnding);
  const SignalsHeldBack jobControl(SignalsHeldBack::Kind::kJobControl);
  WriteFully(fd_, wanted ? kPushKeyboardProtocol : kPopKeyboardProtocol);
  signalState.keysPushed = wanted ? 1 : 0;
  signalState.keysWanted = signalState.keysPushed;
}

void RealTerminal::Queue(const std::vector<KeyEvent>& keys, bool behindNotice) {
  for (const KeyEvent& key : keys) {
    // Ctrl-Break ends the program at the next key read or write, before the keys typed ahead.
    if (key.kind == KeyEvent::Kind::kBreak) signalState.breakRequested = 1;
    // Keys typed while the too-small notice hides the screen would act unseen; Ctrl-Break still
    // ends the program.
    if (!behindNotice || key.kind == KeyEvent::Kind::kBreak) keys_.push_back(key);
  }
}

void RealTerminal::ReadAvailable() {
  std::array<char, 256> buffer{};
  const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    signalState.breakRequested = 1;  // the terminal has gone: the program ends as on Ctrl-Break
    return;
  }
  lastByte_ = std::chrono::steady_clock::now();
  const bool behindNotice = heldBehindNotice_ || !FitsScreen(size_);
  Queue(decoder_.Feed({buffer.data(), static_cast<std::size_t>(n)}), behindNotice);
  heldBehindNotice_ = behindNotice && decoder_.Waiting();
}

int RealTerminal::QuietMilliseconds() const {
  const auto quiet = std::chrono::steady_clock::now() - lastByte_;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count());
}

KeyEvent RealTerminal::ReadKey() {
  for (;;) {
    TakeReplies();
    if (!keys_.empty()) {
      const KeyEvent key = keys_.front();
      keys_.pop_front();
      if (key.kind == KeyEvent::Kind::kBreak) signalState.breakRequested = 1;
      return key;
    }
    if (signalState.breakRequested) return KeyEvent::Break();
    if (signalState.resized) {
      TakeResize();
      if (last_) WriteFully(fd_, renderer_.Frame(*last_, size_));
    }
    const int wait = decoder_.WaitMilliseconds();
    const int timeout = wait == kNoTimeLimit ? -1 : std::max(0, wait - QuietMilliseconds());
    std::array<pollfd, 2> watched{{{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}}};
    const int ready = ::poll(watched.data(), watched.size(), timeout);
    if (ready < 0) {
      if (errno != EINTR) signalState.breakRequested = 1;
      continue;
    }
    if (ready == 0) {
      Queue(decoder_.Pause(QuietMilliseconds()), heldBehindNotice_);
      heldBehindNotice_ = heldBehindNotice_ && decoder_.Waiting();
      continue;
    }
    if (watched[1].revents != 0) {
      char drain[64];
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
      continue;  // a resize first, so that the keys that follow are judged by the new size
    }
    if (watched[0].revents != 0) ReadAvailable();
  }
}

}  // namespace cheatfolio
