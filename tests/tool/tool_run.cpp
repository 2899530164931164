#include "tool_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/pty_run.h"

namespace cheatfolio::testing {

ToolRun RunToolProgram(const std::vector<std::string>& args) {
  // Everything the child needs is made before the fork: between fork and exec a child of a
  // process with threads may only make calls that take no lock.
  std::vector<char*> argv = {const_cast<char*>(CHEATFOLIO_TOOL)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int out[2];
  int err[2];
  ToolRun run;
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(STDIN_FILENO);
    ::execv(CHEATFOLIO_TOOL, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  run.out = Drain(out[0]);
  run.err = Drain(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cheatfolio::testing
