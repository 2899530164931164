/*
 * Runs a body in a forked child on a pseudo-terminal while the parent plays the terminal: it waits
 * for the child's control sequences, answers them, types the script's keys, sends its signal and
 * collects the results. Each wait ends at its text, at a closed terminal or at its deadline, and
 * the parent then goes on in any case, so a child that fails early is still reaped and reported.
 * All terminal output gathers in one text that each wait searches from its start, so a text
 * already seen ends a wait at once.
 */
#include "support/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "sound/real_speaker.h"

namespace cheatfolio::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);


// Reads the terminal's output until `until` has appeared in it, the child has closed it, or the
// deadline has passed.
void ReadTerminal(int master, std::string& terminal, std::string_view until, Clock::time_point deadline) {
  while (terminal.find(until) == std::string::npos && Clock::now() < deadline) {
    pollfd watched{master, POLLIN, 0};
    // Polling for at most 50 ms at a time has the deadline checked even when the child is silent.
    if (::poll(&watched, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return;
    terminal.append(buffer, static_cast<std::size_t>(n));
  }
}

void ReadTerminalFor(int master, std::string& terminal, int milliseconds) {
  // Three bytes that output is not expected to hold, so the wait lasts its full time unless the
  // terminal closes.
  ReadTerminal(master, terminal, std::string_view("\x01\x02\x03", 3),
               Clock::now() + std::chrono::milliseconds(milliseconds));
}

}  // namespace

PtyRun RunInPty(const std::function<int(Console&)>& body, const EndExplainer& explain, const PtyScript& script) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  winsize size{25, 80, 0, 0};
  int master = -1;
  char name[256] = {};
  // There is no exec: the body runs on a copy of the test's memory, so what it changes there is
  // lost to the parent. Results must come through its output or exit code.
  const pid_t child = ::forkpty(&master, name, nullptr, &size);
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::_exit(RunAsMainDoes(body, explain));
  }
  ::close(out[1]);
  ::close(err[1]);
  PtyRun run;
  ReadTerminal(master, run.terminal, kTakeOver, Clock::now() + kPatience);
  // The terminal answers what it is asked, as every terminal does the device attributes.
  ReadTerminal(master, run.terminal, kAskKeyboardProtocol, Clock::now() + kPatience);
  const std::string_view answer = script.keyboardProtocol ? kKeyboardProtocolAnswer : kDeviceAttributesAnswer;
  EXPECT_EQ(::write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  // The common start of the sequences that show (`h`) and hide (`l`) the cursor, so either one
  // matches.
  ReadTerminal(master, run.terminal, "\x1b[?25", Clock::now() + kPatience);  // the first frame ends with the cursor
  if (script.keyboardProtocol) ReadTerminal(master, run.terminal, kPushKeyboardProtocol, Clock::now() + kPatience);
  if (script.beforeKeys) script.beforeKeys(name);
  for (std::size_t i = 0; i < script.keys.size(); ++i) {
    // The pause falls between entries only: three entries have two pauses. Reading meanwhile keeps
    // the child from blocking on a full terminal.
    if (i > 0) ReadTerminalFor(master, run.terminal, script.pauseMilliseconds);
    const std::string& keys = script.keys[i];
    EXPECT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  if (script.signal != 0) ::kill(child, script.signal);
  // One deadline covers the two reads and the wait for the exit below, 10 seconds together.
  const auto deadline = Clock::now() + kPatience;
  ReadTerminal(master, run.terminal, "\x1b[?1049l", deadline);
  ReadTerminal(master, run.terminal, "\n", deadline);  // whatever follows the give-back on its line
  int status = 0;
  // Waits without blocking and reads in between, as a child stuck on writing to the terminal would
  // never exit. One killed at the deadline is reported with SIGKILL as its signal.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    ReadTerminalFor(master, run.terminal, 20);
  }
  ReadTerminal(master, run.terminal, "\x01", Clock::now() + std::chrono::seconds(1));  // the rest, up to the closed end
  ::tcgetattr(master, &run.modesAfter);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // A child that hung with a pipe's other end still open would leave these reads waiting.
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);
  run.standardOutput = Drain(out[0]);
  run.standardError = Drain(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  ::close(master);
  return run;
}

// In the child the result becomes the exit status, of which the low eight bits arrive: 256 would
// read as 0.
int RunAsMainDoes(const std::function<int(Console&)>& body, const EndExplainer& explain) {
  MachineSpeaker speaker;
  return RunInRealTerminal("prog", speaker, body, explain);
}

// Ends at the end of the file or at an error, which includes an empty non-blocking pipe. On a
// blocking one it waits until every writer has closed.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

}  // namespace cheatfolio::testing
