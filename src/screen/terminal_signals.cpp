#include "screen/terminal_signals.h"

#include <unistd.h>

#include <array>
#include <cerrno>

#include "screen/terminal_modes.h"

namespace cheatfolio {

namespace {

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

void WakeKeyLoop() {
  const int savedErrno = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(signalState.wakeWrite, &byte, 1);
  errno = savedErrno;
}

void OnInterrupt(int) {
  signalState.breakRequested = 1;
  WakeKeyLoop();
}

void OnResize(int) {
  signalState.resized = 1;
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
  if (const EndingSignalHook hook = signalState.endingHook.load()) hook();
  SwallowAwaitedReply();
  GiveBack();
  // The action there was before (the default, or a sanitizer's report) finishes the job once
  // this handler returns.
  ::sigaction(signal, &signalState.previous[Index(signal)], nullptr);
  ::raise(signal);
}

void OnStopSignal(int signal) {
  const int savedErrno = errno;
  if (signalState.active) {
    GiveBack();
    signalState.givenBackForStop = 1;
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
    if (signalState.installed[Index(signal)]) Install(signal, OnStopSignal);
  }
  // Continued in the background (bg), the terminal belongs to the shell: it is taken again
  // when the program is brought to the foreground, which continues it once more.
  if (signalState.givenBackForStop && ::tcgetpgrp(signalState.fd) == ::getpgrp()) {
    signalState.givenBackForStop = 0;
    TakeAgain();
    signalState.resized = 1;  // the shell has drawn on the screen, and its size may have changed meanwhile
    WakeKeyLoop();
  }
  errno = savedErrno;
}

// Installs `handler`, unless the signal was ignored at start and `always` is false.
void InstallHandler(int signal, void (*handler)(int), bool always = false) {
  ::sigaction(signal, nullptr, &signalState.previous[Index(signal)]);
  signalState.installed[Index(signal)] = always || signalState.previous[Index(signal)].sa_handler != SIG_IGN;
  if (signalState.installed[Index(signal)]) Install(signal, handler);
}

}  // namespace

EndingSignalHook SetEndingSignalHook(EndingSignalHook hook) { return signalState.endingHook.exchange(hook); }

void InstallSignalHandlers() {
  for (const int signal : kEndingSignals) InstallHandler(signal, OnEndingSignal);
  for (const int signal : kStopSignals) InstallHandler(signal, OnStopSignal);
  InstallHandler(SIGINT, OnInterrupt);
  // Ignoring these would change nothing but the screen: a resize would go unseen, and a
  // program continued after a stop would run on with the terminal given back.
  InstallHandler(SIGWINCH, OnResize, true);
  InstallHandler(SIGCONT, OnContinue, true);
}

void UninstallSignalHandlers() {
  for (std::size_t signal = 1; signal < signalState.installed.size(); ++signal) {
    if (!signalState.installed[signal]) continue;
    ::sigaction(static_cast<int>(signal), &signalState.previous[signal], nullptr);
    signalState.installed[signal] = false;
  }
}

bool InterruptSignalHandled() { return signalState.installed[Index(SIGINT)]; }

SignalsHeldBack::SignalsHeldBack(Kind kind) {
  sigset_t held;
  sigemptyset(&held);
  if (kind == Kind::kEnding) {
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
  } else {
    for (const int signal : kStopSignals) sigaddset(&held, signal);
    sigaddset(&held, SIGCONT);
  }
  ::sigprocmask(SIG_BLOCK, &held, &before_);
}

SignalsHeldBack::~SignalsHeldBack() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace cheatfolio
