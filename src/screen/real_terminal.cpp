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
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>

namespace cheatfolio {

namespace {

// Alternate screen; save xterm's "Alt sends ESC" setting and turn it on; autowrap off so that
// writing the bottom-right cell cannot scroll the terminal.
constexpr std::string_view kTakeOver = "\x1b[?1049h\x1b[?1036s\x1b[?1036h\x1b[?7l";
// Reset colours, show the cursor, autowrap on, the Alt setting back, leave the alternate screen.
// Fixed in advance so that a signal handler can write it as it stands.
constexpr std::string_view kGiveBack = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1036r\x1b[?1049l";

// Signals that end the program: the terminal is given back, then the signal takes its course.
// Every signal whose default action ends the process, except SIGINT (Ctrl-Break, handled by the
// key loop) and SIGPIPE and SIGXFSZ (ignored, so that the write fails instead).
constexpr std::array kEndingSignals = {SIGTERM, SIGHUP,    SIGQUIT, SIGSEGV,   SIGBUS, SIGFPE,  SIGILL,
                                       SIGABRT, SIGTRAP,   SIGSYS,  SIGXCPU,   SIGALRM, SIGUSR1, SIGUSR2,
                                       SIGPROF, SIGVTALRM, SIGPOLL, SIGSTKFLT, SIGPWR};
// Signals that only set a flag for the key loop.
constexpr std::array kFlagSignals = {SIGINT, SIGWINCH};

// What the signal handlers need. A handler has no other way to reach the terminal than a
// file-wide variable; it is filled before the handlers are installed and holds one terminal.
struct TakenTerminal {
  int fd = -1;
  termios saved{};
  int wakeWrite = -1;
  volatile std::sig_atomic_t active = 0;
  std::array<struct sigaction, NSIG> previous{};
};
TakenTerminal taken;
volatile std::sig_atomic_t breakRequested = 0;
volatile std::sig_atomic_t resized = 0;

// Async-signal-safe: write(2) (through WriteFully) and tcsetattr(3) only.
void GiveBack() {
  if (!taken.active) return;
  taken.active = 0;
  WriteFully(taken.fd, kGiveBack);
  ::tcsetattr(taken.fd, TCSADRAIN, &taken.saved);
}

void WakeKeyLoop() {
  const int savedErrno = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(taken.wakeWrite, &byte, 1);
  errno = savedErrno;
}

void OnInterrupt(int) {
  breakRequested = 1;
  WakeKeyLoop();
}

void OnResize(int) {
  resized = 1;
  WakeKeyLoop();
}

void OnEndingSignal(int signal) {
  GiveBack();
  // The action there was before (the default, or a sanitizer's report) finishes the job.
  ::sigaction(signal, &taken.previous[static_cast<std::size_t>(signal)], nullptr);
  ::raise(signal);
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting poll wakes with EINTR
  ::sigaction(signal, &action, &taken.previous[static_cast<std::size_t>(signal)]);
}

void InstallHandlers() {
  for (const int signal : kEndingSignals) Install(signal, OnEndingSignal);
  Install(SIGINT, OnInterrupt);
  Install(SIGWINCH, OnResize);
}

void UninstallHandlers() {
  for (const int signal : kEndingSignals) ::sigaction(signal, &taken.previous[static_cast<std::size_t>(signal)], nullptr);
  for (const int signal : kFlagSignals) ::sigaction(signal, &taken.previous[static_cast<std::size_t>(signal)], nullptr);
}

// Raw mode, except that the interrupt character still raises SIGINT (Ctrl-Break). Ctrl-\ and
// Ctrl-Z arrive as plain keys; NOFLSH keeps an interrupt from cutting a frame in half.
termios RawModes(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  return raw;
}

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The user's locale (LC_ALL, LC_CTYPE, LANG) tells whether high bytes are UTF-8. Asked of a
// locale object of its own, so that the program's global locale stays "C".
KeyEncoding EncodingOfLocale() {
  const locale_t userLocale = ::newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (userLocale == locale_t{}) return KeyEncoding::kEightBit;  // unknown locale: as "C"
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, userLocale), "UTF-8") == 0;
  ::freelocale(userLocale);
  return utf8 ? KeyEncoding::kUtf8 : KeyEncoding::kEightBit;
}

}  // namespace

void WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the device is gone; nothing more can be shown
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::unique_ptr<RealTerminal> RealTerminal::Open() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios saved{};
  int wake[2];
  if (::tcgetattr(fd, &saved) != 0 || ::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    ::close(fd);
    return nullptr;
  }
  taken.fd = fd;
  taken.saved = saved;
  taken.wakeWrite = wake[1];
  breakRequested = 0;
  resized = 0;
  taken.active = 1;
  InstallHandlers();
  static const bool atExitRegistered = std::atexit(GiveBack) == 0;  // for a call of exit()
  static_cast<void>(atExitRegistered);

  const termios raw = RawModes(saved);
  ::tcsetattr(fd, TCSADRAIN, &raw);
  WriteFully(fd, kTakeOver);
  return std::unique_ptr<RealTerminal>(
      new RealTerminal(fd, wake[0], ColourModeFor(Environment("TERM"), Environment("COLORTERM")), EncodingOfLocale()));
}

RealTerminal::RealTerminal(int fd, int wakeRead, ColourMode mode, KeyEncoding encoding)
    : fd_(fd), wakeRead_(wakeRead), renderer_(mode), decoder_(encoding) {
  resized = 1;  // the first look at the size
  TakeResize();
}

RealTerminal::~RealTerminal() {
  Restore();
  ::close(fd_);
  ::close(wakeRead_);
  ::close(taken.wakeWrite);
  taken.fd = -1;
  taken.wakeWrite = -1;
}

void RealTerminal::Restore() {
  if (restored_) return;
  restored_ = true;
  GiveBack();
  UninstallHandlers();
}

void RealTerminal::Write(std::string_view bytes) { WriteFully(fd_, bytes); }

void RealTerminal::TakeResize() {
  if (!resized) return;
  resized = 0;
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

bool RealTerminal::BreakRequested() { return breakRequested != 0; }

void RealTerminal::ReadAvailable() {
  std::array<char, 256> buffer{};
  const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    breakRequested = 1;  // the terminal has gone: the program ends as on Ctrl-Break
    return;
  }
  lastByte_ = std::chrono::steady_clock::now();
  for (const KeyEvent& key : decoder_.Feed({buffer.data(), static_cast<std::size_t>(n)})) keys_.push_back(key);
}

int RealTerminal::QuietMilliseconds() const {
  const auto quiet = std::chrono::steady_clock::now() - lastByte_;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count());
}

KeyEvent RealTerminal::ReadKey() {
  for (;;) {
    if (!keys_.empty()) {
      const KeyEvent key = keys_.front();
      keys_.pop_front();
      if (key.kind == KeyEvent::Kind::kBreak) breakRequested = 1;
      return key;
    }
    if (breakRequested) return KeyEvent::Break();
    if (resized) {
      TakeResize();
      if (last_) WriteFully(fd_, renderer_.Frame(*last_, size_));
    }
    const int wait = decoder_.WaitMilliseconds();
    const int timeout = wait == kNoTimeLimit ? -1 : std::max(0, wait - QuietMilliseconds());
    std::array<pollfd, 2> watched{{{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}}};
    const int ready = ::poll(watched.data(), watched.size(), timeout);
    if (ready < 0) {
      if (errno != EINTR) breakRequested = 1;
      continue;
    }
    if (ready == 0) {
      for (const KeyEvent& key : decoder_.Pause(QuietMilliseconds())) keys_.push_back(key);
      continue;
    }
    if (watched[1].revents != 0) {
      char drain[64];
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
    }
    if (watched[0].revents != 0) ReadAvailable();
  }
}

void RealSpeaker::Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace cheatfolio
