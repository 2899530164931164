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

#include "screen/real_speaker.h"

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
// Signals that stop the program (job control: kill -TSTP, or a background read or write): the
// terminal is given back before it stops and taken again when it continues. Ctrl-Z itself is
// a plain key, as on the PC.
constexpr std::array kStopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};
// Signals that only set a flag for the key loop.
constexpr std::array kFlagSignals = {SIGINT, SIGWINCH, SIGCONT};

// What the signal handlers need. A handler has no other way to reach the terminal than a
// file-wide variable; it is filled before the handlers are installed and holds one terminal.
struct TakenTerminal {
  int fd = -1;
  termios saved{};
  termios raw{};
  int wakeWrite = -1;
  volatile std::sig_atomic_t active = 0;
  // Given back for a stop: taken again when the program continues in the foreground.
  volatile std::sig_atomic_t givenBackForStop = 0;
  std::array<struct sigaction, NSIG> previous{};
  // A signal ignored when the program started (nohup, trap '' HUP) stays ignored: no handler.
  std::array<bool, NSIG> installed{};
};
TakenTerminal taken;
volatile std::sig_atomic_t breakRequested = 0;
volatile std::sig_atomic_t resized = 0;

// Async-signal-safe: write(2) (through WriteFully) and tcsetattr(3) only. TCSANOW, so that a
// terminal that has stalled cannot hold up the way out. Marked given back only once done: a
// signal that comes in the middle gives it back again whole.
void GiveBack() {
  if (!taken.active) return;
  WriteFully(taken.fd, kGiveBack);
  ::tcsetattr(taken.fd, TCSANOW, &taken.saved);
  taken.active = 0;
}

void TakeAgain() {
  ::tcsetattr(taken.fd, TCSANOW, &taken.raw);
  WriteFully(taken.fd, kTakeOver);
  taken.active = 1;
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

std::size_t Index(int signal) { return static_cast<std::size_t>(signal); }

// The other handled signals wait while a handler runs, so that a second one cannot cut the
// giving back short.
void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
  for (const int other : kStopSignals) sigaddset(&action.sa_mask, other);
  for (const int other : kFlagSignals) sigaddset(&action.sa_mask, other);
  action.sa_flags = 0;  // no SA_RESTART: a waiting poll wakes with EINTR
  ::sigaction(signal, &action, nullptr);
}

void OnEndingSignal(int signal) {
  SilenceConsoleSpeakerNow();
  GiveBack();
  // The action there was before (the default, or a sanitizer's report) finishes the job once
  // this handler returns.
  ::sigaction(signal, &taken.previous[Index(signal)], nullptr);
  ::raise(signal);
}

void OnStopSignal(int signal) {
  const int savedErrno = errno;
  if (taken.active) {
    GiveBack();
    taken.givenBackForStop = 1;
  }
  // Stops once this handler returns; OnContinue puts the handler back.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  ::sigaction(signal, &stop, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  for (const int signal : kStopSignals) {
    if (taken.installed[Index(signal)]) Install(signal, OnStopSignal);
  }
  // Continued in the background (bg), the terminal belongs to the shell: it is taken again
  // when the program is brought to the foreground, which continues it once more.
  if (taken.givenBackForStop && ::tcgetpgrp(taken.fd) == ::getpgrp()) {
    taken.givenBackForStop = 0;
    TakeAgain();
    resized = 1;  // the shell has drawn on the screen, and its size may have changed meanwhile
    WakeKeyLoop();
  }
  errno = savedErrno;
}

// Installs `handler`, unless the signal was ignored at start and `always` is false.
void InstallHandler(int signal, void (*handler)(int), bool always = false) {
  ::sigaction(signal, nullptr, &taken.previous[Index(signal)]);
  taken.installed[Index(signal)] = always || taken.previous[Index(signal)].sa_handler != SIG_IGN;
  if (taken.installed[Index(signal)]) Install(signal, handler);
}

void InstallHandlers() {
  for (const int signal : kEndingSignals) InstallHandler(signal, OnEndingSignal);
  for (const int signal : kStopSignals) InstallHandler(signal, OnStopSignal);
  InstallHandler(SIGINT, OnInterrupt);
  // Ignoring these would change nothing but the screen: a resize would go unseen, and a
  // program continued after a stop would run on with the terminal given back.
  InstallHandler(SIGWINCH, OnResize, true);
  InstallHandler(SIGCONT, OnContinue, true);
}

void UninstallHandlers() {
  for (std::size_t signal = 1; signal < taken.installed.size(); ++signal) {
    if (!taken.installed[signal]) continue;
    ::sigaction(static_cast<int>(signal), &taken.previous[signal], nullptr);
    taken.installed[signal] = false;
  }
}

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
  return std::unique_ptr<RealTerminal>(new RealTerminal(
      fd, wake[0], ColourModeFor(Environment("TERM"), Environment("COLORTERM")), EncodingOfLocale()));
}

void RealTerminal::TakeOver() {
  breakRequested = 0;
  resized = 0;
  taken.givenBackForStop = 0;
  InstallHandlers();
  taken.raw = RawModes(taken.saved, taken.installed[Index(SIGINT)]);
  static const bool atExitRegistered = std::atexit(GiveBack) == 0;  // for a call of exit()
  static_cast<void>(atExitRegistered);

  // Started in the background (cheatfolio &), the change of modes stops the program (SIGTTOU)
  // until it is brought to the foreground. An ending signal meanwhile waits until the terminal
  // is known to be raw, so that it cannot be left so.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (const int signal : kEndingSignals) sigaddset(&ending, signal);
  ::sigprocmask(SIG_BLOCK, &ending, &before);
  while (::tcsetattr(fd_, TCSADRAIN, &taken.raw) != 0 && errno == EINTR) {
  }
  taken.active = 1;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  WriteFully(fd_, kTakeOver);
  resized = 1;  // the first look at the size
  TakeResize();
}

RealTerminal::RealTerminal(int fd, int wakeRead, ColourMode mode, KeyEncoding encoding)
    : fd_(fd), wakeRead_(wakeRead), renderer_(mode), decoder_(encoding) {}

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
  // A stop in the middle could take the terminal again behind the giving back.
  sigset_t stops, before;
  sigemptyset(&stops);
  for (const int signal : kStopSignals) sigaddset(&stops, signal);
  sigaddset(&stops, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &stops, &before);
  GiveBack();
  taken.givenBackForStop = 0;
  UninstallHandlers();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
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

void RealTerminal::Queue(const std::vector<KeyEvent>& keys, bool behindNotice) {
  for (const KeyEvent& key : keys) {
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
    breakRequested = 1;  // the terminal has gone: the program ends as on Ctrl-Break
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
