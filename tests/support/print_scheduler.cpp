/*
 * Starts a private print server through a shell script, takes its settings from the `export` lines
 * the script prints, and points this process's environment and print library at it. Construction
 * ends skipped, failed or running, and only a running server has settings: the calls that look up
 * its folder or socket throw before that. Captured jobs come back as files in the server's folder,
 * named by job number. The changes to the environment hold for the whole process and outlast the
 * object.
 */
#include "support/print_scheduler.h"

#include <cups/cups.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace cheatfolio::testing {

namespace {

const std::string kScript = std::string(CHEATFOLIO_SOURCE_DIR) + "/tests/support/print_scheduler.sh";
constexpr int kSkipped = 77;

// A file that cannot be opened gives "", the same as an empty one; WasCaptured tells the two
// apart.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The command's standard output and its exit status.
std::pair<std::string, int> Capture(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  std::string output;
  std::array<char, 4096> buffer{};
  // Reads to the end before pclose, which closes the pipe under a command that is still writing.
  // Appending by count keeps null bytes.
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The home folder of this process's print tests, one for the process: the client library reads
// HOME once, when it is first used.
class PrintHome {
 public:
  PrintHome() {
    char folder[] = "/tmp/print-home.XXXXXX";
    if (::mkdtemp(folder) != nullptr) path_ = folder;
  }
  ~PrintHome() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

// A null name drops the server the library holds, so that its next use reads CUPS_SERVER again.
void ForgetPrintServer() { cupsSetServer(nullptr); }

PrintScheduler::PrintScheduler(const Settings& settings) {
  std::string command = "PRINT_SCHEDULER_QUEUE='" + settings.queue + "' PRINT_SCHEDULER_DEFAULT=" +
                        (settings.isDefault ? "1" : "0") + " PRINT_SCHEDULER_NO_RAW=" + (settings.noRaw ? "1" : "0") +
                        " PRINT_SCHEDULER_TCP=" + (settings.tcp ? "1" : "0") +
                        " bash '" + kScript + "' start";
  const auto [output, status] = Capture(command);
  if (status == kSkipped) {
    missing_ = "the print tests need Debian's cups-daemon and cups-client";
    installed_ = false;
    return;
  }
  // `installed_` stays true here, so a test can tell this failure from a skip. A shell that could
  // not be run (-1) ends here too.
  if (status != 0) {
    missing_ = "the private print scheduler did not start";
    return;
  }
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // export NAME='VALUE' or export NAME=VALUE
    const auto equals = line.find('=');
    if (!line.starts_with("export ") || equals == std::string::npos) continue;
    // For `export CUPS_SERVER='/tmp/s'` the equals sign is at 18, so the name is the 11 characters
    // from 7, and the value loses its first and last character, the quotes.
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
    settings_[line.substr(7, equals - 7)] = value;
  }
  running_ = true;
  for (const char* name : {"CUPS_SERVER", "CUPS_SERVERROOT", "PRINT_SCHEDULER_DIR"}) {
    ::setenv(name, settings_[name].c_str(), 1);
  }
  // No lpoptions of the user's, and no default named by the environment.
  static const PrintHome home;
  std::error_code ignored;
  // The home is shared by all schedulers of the process, so options saved under an earlier one are
  // cleared.
  std::filesystem::remove_all(home.Path() + "/.cups", ignored);
  ::setenv("HOME", home.Path().c_str(), 1);
  ::unsetenv("LPDEST");
  ::unsetenv("PRINTER");
  ForgetPrintServer();
}

PrintScheduler::~PrintScheduler() { Stop(); }

void PrintScheduler::Stop() {
  if (!running_) return;
  // Cleared first, so that the destructor after an explicit Stop does not run the script again.
  running_ = false;
  Run("bash '" + kScript + "' stop");
}

std::string PrintScheduler::Run(const std::string& command) const {
  return Capture("PRINT_SCHEDULER_DIR='" + Folder() + "' " + command).first;
}

bool PrintScheduler::WaitForJobs(int count) const {
  return Capture("PRINT_SCHEDULER_DIR='" + Folder() + "' bash '" + kScript + "' wait " + std::to_string(count))
             .second == 0;
}

std::string PrintScheduler::Captured(int job) const {
  return Slurp(Folder() + "/out/job-" + std::to_string(job) + ".prn");
}

std::string PrintScheduler::Title(int job) const {
  return Slurp(Folder() + "/out/job-" + std::to_string(job) + ".title");
}

std::string PrintScheduler::Options(int job) const {
  return Slurp(Folder() + "/out/job-" + std::to_string(job) + ".options");
}

bool PrintScheduler::WasCaptured(int job) const {
  return std::filesystem::exists(Folder() + "/out/job-" + std::to_string(job) + ".prn");
}

// The arguments go through the shell as they stand, so the caller quotes them.
int PrintScheduler::Admin(const std::string& arguments) const {
  return Capture("lpadmin -h '" + Socket() + "' " + arguments + " 2>/dev/null").second;
}

}  // namespace cheatfolio::testing
