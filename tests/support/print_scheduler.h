// A private print scheduler for a test (tests/support/print_scheduler.sh): one raw queue whose
// jobs are captured, on a Unix socket in a temporary folder. The client library of this process
// is pointed at it (CUPS_SERVER, CUPS_SERVERROOT, and a HOME of the tests' own without
// lpoptions, LPDEST or PRINTER), and the scheduler is stopped by its recorded id when the
// object goes.
#pragma once

#include <map>
#include <string>

namespace cheatfolio::testing {

class PrintScheduler {
 public:
  struct Settings {
    std::string queue = "test";
    bool isDefault = true;
    bool noRaw = false;  // the scheduler refuses raw data, as a driverless printer does
    bool tcp = false;    // it listens on 127.0.0.1 too (Host()), where its clients are strangers
  };
  explicit PrintScheduler(const Settings& settings);
  PrintScheduler() : PrintScheduler(Settings{}) {}
  ~PrintScheduler();
  PrintScheduler(const PrintScheduler&) = delete;
  PrintScheduler& operator=(const PrintScheduler&) = delete;

  // Empty when it runs; otherwise why it could not start.
  const std::string& Missing() const { return missing_; }
  // False when the scheduler's packages are missing (the test skips); a scheduler that is
  // installed and does not start is a failure.
  bool Installed() const { return installed_; }
  const std::string& Socket() const { return settings_.at("CUPS_SERVER"); }
  const std::string& Folder() const { return settings_.at("PRINT_SCHEDULER_DIR"); }
  const std::string& Host() const { return settings_.at("PRINT_SCHEDULER_HOST"); }

  // Waits until `count` jobs have been captured; false when they did not come.
  bool WaitForJobs(int count) const;
  // Job `job`'s bytes and title as the printer got them; "" when not captured.
  std::string Captured(int job) const;
  std::string Title(int job) const;
  // The options the printer was given with job `job`, as name=value words.
  std::string Options(int job) const;
  bool WasCaptured(int job) const;
  // Runs a command of the scheduler (lpadmin ARGS...) against it; its exit code.
  int Admin(const std::string& arguments) const;
  // Ends the scheduler now (the test goes on without it).
  void Stop();

 private:
  std::string Run(const std::string& command) const;
  std::map<std::string, std::string> settings_;
  std::string missing_;
  bool installed_ = true;
  bool running_ = false;
};

// Points this process's client library at the print system named by CUPS_SERVER as it is now.
void ForgetPrintServer();

}  // namespace cheatfolio::testing
