// One connection to the print system (libcups), which printing and the list of the queues make:
// it never asks for a password, cuts every wait into slices with the break check after each,
// and ends the program through the failure rule with a sentence that says what it was doing;
// and what the print system answered, as a failure code and in its own words.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <exception>
#include <source_location>
#include <string>
#include <utility>

#include "print_queue/print_queue.h"

namespace cheatfolio {

// The server as the user would name it in CUPS_SERVER: a Unix socket's path, or host:port.
std::string ServerName();

// The failure code for what the print system answered.
int CodeOf(ipp_status_t status);

// What the print system said last, escaped (its words come from outside), without the full stop
// the sentence puts after it.
std::string LastError();

// One connection to the print system that CUPS_SERVER, the user's client.conf or the machine
// names. Its waits end after kWait, or at once on a break.
class PrintSystem {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kWait = std::chrono::seconds(kPrintSystemWaitSeconds);

  // `subject` and `action` make the failure sentence: could not ACTION "SUBJECT". `unreachable`
  // is said when no print system answers, after where it was looked for.
  PrintSystem(std::string subject, std::string action, std::string unreachable);
  ~PrintSystem() { httpClose(http_); }
  PrintSystem(const PrintSystem&) = delete;
  PrintSystem& operator=(const PrintSystem&) = delete;

  http_t* Http() const { return http_; }

  // Gives the next request kWait to be answered.
  void Begin(Clock::duration wait = kWait) { deadline_ = Clock::now() + wait; }

  // After a call of the client library: a break that came during it ends the program now.
  void TakeBreak() {
    if (break_) std::rethrow_exception(std::exchange(break_, nullptr));
  }

  // A request that failed: the break, a wait run out, or `why` with the code of the answer.
  // The failure's location is the caller's.
  [[noreturn]] void Fail(const std::string& why, int code,
                         std::source_location where = std::source_location::current());
  [[noreturn]] void Fail(const std::string& why, std::source_location where = std::source_location::current());

  [[noreturn]] void Stop(int code, const std::string& why,
                         std::source_location where = std::source_location::current());

  // Cancels `job` on the way out of a failure, when the connection is still there; a break no
  // longer counts, and the print system has kCancelWait.
  void Cancel(const char* queue, int job);

 private:
  // The library's own account of a failed connection is not to be trusted (a refused one may be
  // told as timed out): a try that ended before its slice did found no print system there.
  void Connect();

  [[noreturn]] void NotAnswering(const std::string& when,
                                 std::source_location where = std::source_location::current());

  // Called by the client library after each slice of a wait without an answer: 1 waits on.
  static int OnWait(http_t*, void* data);

  std::string subject_;
  std::string action_;
  std::string unreachable_;
  http_t* http_ = nullptr;
  Clock::time_point deadline_ = Clock::now() + kWait;
  std::exception_ptr break_;
  bool timedOut_ = false;
  bool cancelling_ = false;
};

}  // namespace cheatfolio
