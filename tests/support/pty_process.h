// A real program started on a pseudo-terminal of its own, driven by keys while the test goes on:
// several can run at once, each read and typed into in turn.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace cheatfolio::testing {

using namespace std::chrono_literals;

// A gate that holds children back until it opens, so that several start at one moment.
class StartGate {
 public:
  StartGate();
  ~StartGate();
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;
  // The end a child waits on.
  int WaitEnd() const { return fds_[0]; }
  // Lets every child that waits go at once.
  void Open();

 private:
  int fds_[2];
};

class PtyProcess {
 public:
  // Starts `program` with `arguments` in `folder` on a fresh 80 x 25 pseudo-terminal that is its
  // controlling terminal, with TERM=xterm and standard output and standard error to pipes. With
  // a gate, the child waits at it before the program starts. The program may take at most
  // `addressSpace` bytes of address space (RLIMIT_AS). `environment`: NAME=VALUE settings for
  // the program, on top of the test's own.
  PtyProcess(const std::string& program, const std::string& folder, const StartGate* gate = nullptr,
             const std::vector<std::string>& arguments = {}, rlim_t addressSpace = RLIM_INFINITY,
             const std::vector<std::string>& environment = {});
  // A child still running is ended by its pid.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t Pid() const { return pid_; }
  void Type(std::string_view keys);
  // Reads the terminal until `text` appears in what came after the last text waited for (or
  // the start); true when it did within `patience`.
  bool WaitForText(std::string_view text, std::chrono::milliseconds patience = 10s);
  // Reads the terminal for `time`, so that the program sees the keys so far as they are (a lone
  // Esc as Esc, not as the start of a sequence).
  void ReadFor(std::chrono::milliseconds time);
  // Whether the program has ended, reading its terminal meanwhile; does not wait.
  bool Ended();
  // Waits for the end; after `patience` the child is ended by its pid. The exit code, or -1 when
  // a signal ended it.
  int WaitForEnd(std::chrono::milliseconds patience = 10s);

  // Once it has ended: everything it wrote.
  const std::string& TerminalOutput() const { return terminal_; }
  const std::string& StandardOutput() const { return standardOutput_; }
  const std::string& StandardError() const { return standardError_; }

 private:
  void ReadAvailable(int waitMilliseconds);
  void Collect(int status);

  pid_t pid_ = -1;
  int master_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
  int exitCode_ = -1;
  std::string terminal_;
  std::size_t searchedFrom_ = 0;
  std::string standardOutput_;
  std::string standardError_;
};

}  // namespace cheatfolio::testing
