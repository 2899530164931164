/*
 * Forks a program onto its own pseudo-terminal and drives it from the test, polling so that no
 * wait for terminal output blocks past its time. What the terminal shows gathers in one growing
 * text, which WaitForText searches from a mark that only moves forward. Ended and WaitForEnd
 * notice the end, reap the child once and hand its status to Collect, which reads what is left.
 * The two pipes are read only then, so their texts are empty until the end has been noticed.
 */
#include "support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "support/pty_run.h"

namespace cheatfolio::testing {

namespace {

using Clock = std::chrono::steady_clock;

void CloseOnExec(int fd) { ::fcntl(fd, F_SETFD, FD_CLOEXEC); }

}  // namespace

StartGate::StartGate() {
  // After a failure WaitEnd gives -1, which a child takes as having no gate.
  if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
}

StartGate::~StartGate() {
  for (const int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

void StartGate::Open() {
  // Every waiting child reads the end of the pipe at the same moment.
  if (fds_[1] >= 0) ::close(fds_[1]);
  // Keeps a second Open or the destructor from closing the number again, when it may belong to
  // another file.
  fds_[1] = -1;
}

PtyProcess::PtyProcess(const std::string& program, const std::string& folder, const StartGate* gate,
                       const std::vector<std::string>& arguments, rlim_t addressSpace,
                       const std::vector<std::string>& environment) {
  // Made before the fork. The pointers lead into the caller's strings, of which the child has its
  // own copy until the exec.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int out[2], err[2];
  // `pid_` stays -1, so Ended is true at once and the exit code is -1.
  if (::pipe(out) != 0) return;
  if (::pipe(err) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  winsize size{25, 80, 0, 0};
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // Nothing of the test's own descriptors goes on: a copy of another child's terminal or of the
    // gate's open end would keep that terminal or the gate from closing.
    const int waitEnd = gate != nullptr ? gate->WaitEnd() : -1;
    if (waitEnd < 0) {
      ::close_range(3, ~0U, 0);
    } else {
      // With the wait end at 7 this closes 3 to 6, and the next call closes 8 and up. At 3 there
      // is nothing below it to close.
      if (waitEnd > 3) ::close_range(3, static_cast<unsigned>(waitEnd - 1), 0);
      ::close_range(static_cast<unsigned>(waitEnd + 1), ~0U, 0);
    }
    if (waitEnd >= 0) {
      char byte;
      // Nothing is ever written to the gate: the read returns 0 once every copy of the other end
      // is closed. The child's own copy went above, or it would wait for itself.
      while (::read(waitEnd, &byte, 1) > 0) {
      }
      ::close(waitEnd);
    }
    // The exit code tells which step failed: 126 the folder, 125 the limit, 127 the exec. `_exit`
    // keeps the child from running the test's exit handlers.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm", 1);
    // putenv keeps the pointer, not a copy, which is enough until the exec. Coming after TERM is
    // set, a TERM given here wins.
    for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    const rlimit limit{addressSpace, addressSpace};
    if (addressSpace != RLIM_INFINITY && ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  out_ = out[0];
  err_ = err[0];
  // The child has its copies already; this keeps the parent's ends out of programs the test starts
  // later.
  for (const int fd : {master_, out_, err_}) CloseOnExec(fd);
}

PtyProcess::~PtyProcess() {
  // Once reaped, the pid may belong to another process, so it must not be signalled.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  for (const int fd : {master_, out_, err_}) {
    if (fd >= 0) ::close(fd);
  }
}

void PtyProcess::Type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = ::write(master_, keys.data(), keys.size());
    // A write may take only part of the keys, hence the loop; on an error the rest is dropped.
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyProcess::ReadAvailable(int waitMilliseconds) {
  pollfd watched{master_, POLLIN, 0};
  if (::poll(&watched, 1, waitMilliseconds) <= 0) return;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) terminal_.append(buffer, static_cast<std::size_t>(n));
}

bool PtyProcess::WaitForText(std::string_view text, std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    const std::size_t at = terminal_.find(text, searchedFrom_);
    if (at != std::string::npos) {
      // In "ab ab" the first wait for "ab" moves the mark to 2, and the second finds the text at 3
      // and moves it to 5.
      searchedFrom_ = at + text.size();
      return true;
    }
    if (Clock::now() >= deadline || Ended()) return false;
    ReadAvailable(20);
  }
}

void PtyProcess::ReadFor(std::chrono::milliseconds time) {
  const auto deadline = Clock::now() + time;
  while (Clock::now() < deadline) ReadAvailable(10);
}

bool PtyProcess::Ended() {
  if (ended_) return true;
  if (pid_ <= 0) {  // it never started
    ended_ = true;
    return true;
  }
  // Read first: a program blocked on a full terminal could not come to its end.
  ReadAvailable(0);
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  Collect(status);
  return true;
}

int PtyProcess::WaitForEnd(std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  while (!Ended()) {
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      Collect(status);
      break;
    }
    ReadAvailable(10);
  }
  return exitCode_;
}

void PtyProcess::Collect(int status) {
  ended_ = true;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The rest of the terminal's output, up to its closed end.
  for (int i = 0; i < 50; ++i) {
    const std::size_t before = terminal_.size();
    ReadAvailable(10);
    if (terminal_.size() == before) break;
  }
  ::fcntl(out_, F_SETFL, O_NONBLOCK);
  ::fcntl(err_, F_SETFL, O_NONBLOCK);
  // The pipes no longer block, so a process the program left behind with an end open cannot hold
  // up these reads.
  standardOutput_ = Drain(out_);
  standardError_ = Drain(err_);
}

}  // namespace cheatfolio::testing
