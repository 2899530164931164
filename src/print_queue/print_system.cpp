/*
 * Opens the program's own connection to the print system and turns whatever goes wrong on it into
 * one failure sentence and code. The constructor connects in short tries, then registers OnWait,
 * which the client library calls whenever a request has waited a slice without data. OnWait cannot
 * throw through the library, so it records a break or a timeout in the object, and the failure
 * path looks at both before it believes the library's own error.
 */
#include "print_queue/print_system.h"

#include <memory>

#include "base/break_check.h"
#include "base/quoted_name.h"
#include "db/failure.h"
#include "db/failure_codes.h"

namespace cheatfolio {

namespace {

// A wait of the client library is cut into slices; after each the break check runs.
constexpr int kSliceMilliseconds = 250;
// The divisor is a double: 250 / 1000.0 gives 0.25, where whole numbers would give 0.
constexpr double kSliceSeconds = kSliceMilliseconds / 1000.0;
// An unfinished job is cancelled on the way out, if the print system answers that quickly.
constexpr auto kCancelWait = std::chrono::seconds(1);

// The print system never asks for a password on the terminal: its question is left unanswered,
// and the request fails as not allowed.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

}  // namespace

std::string ServerName() {
  const std::string server = cupsServer();
  // A leading slash means a local socket's path, which has no port to add.
  if (!server.empty() && server.front() == '/') return server;
  return server + ":" + std::to_string(ippPort());
}

int CodeOf(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      return failure::kFileNotFound;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_INFO_NEEDED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_CLOSED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_LIMIT_REACHED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_AUTHORIZATION_FAILED:
      return failure::kAccessDenied;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
      return failure::kNotReady;
    default:
      return failure::kGeneralFailure;
  }
}

std::string LastError() {
  const char* text = cupsLastErrorString();
  // Final full stops and blanks go, because callers set the text inside a longer sentence.
  std::string said = text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
  while (!said.empty() && (said.back() == '.' || said.back() == ' ')) said.pop_back();
  return EscapedName(said);
}

PrintSystem::PrintSystem(std::string subject, std::string action, std::string unreachable)
    : subject_(std::move(subject)), action_(std::move(action)), unreachable_(std::move(unreachable)) {
  cupsSetPasswordCB2(NoPassword, nullptr);
  Connect();
  // The library keeps this pointer for its callback, so the object must stay at its address while
  // the connection is open.
  httpSetTimeout(http_, kSliceSeconds, OnWait, this);
}

void PrintSystem::Fail(const std::string& why, int code, std::source_location where) {
  TakeBreak();
  // A timeout replaces the caller's reason and code, as the library's error would only describe
  // the abandoned request.
  if (timedOut_) {
    Stop(failure::kNotReady,
         "the print system at " + EscapedName(ServerName()) + " did not answer within " +
             std::to_string(kPrintSystemWaitSeconds) + " seconds",
         where);
  }
  Stop(code, why, where);
}

void PrintSystem::Fail(const std::string& why, std::source_location where) {
  Fail(why + ": " + LastError(), CodeOf(cupsLastError()), where);
}

void PrintSystem::Stop(int code, const std::string& why, std::source_location where) {
  StopWithReason(code, subject_, FileOp::kWrite, action_, why, where);
}

void PrintSystem::Cancel(const char* queue, int job) {
  // With the connection closed, or after a timeout, a cancel request would only add another wait.
  if (httpGetFd(http_) < 0 || timedOut_) return;
  // While this is set, OnWait neither checks for a break nor stops for one already recorded, so
  // only the short deadline ends the cancel.
  cancelling_ = true;
  Begin(kCancelWait);
  cupsCancelJob2(http_, queue, job, 0);
  cancelling_ = false;
  // A slow cancel must not pass for the cause of the failure reported next.
  timedOut_ = false;
}

void PrintSystem::Connect() {
  const std::string server = cupsServer();
  const std::string port = std::to_string(ippPort());
  const std::unique_ptr<http_addrlist_t, decltype(&httpAddrFreeList)> addresses(
      httpAddrGetList(server.c_str(), AF_UNSPEC, port.c_str()), httpAddrFreeList);
  if (addresses == nullptr) NotAnswering("");
  const Clock::time_point deadline = Clock::now() + kWait;
  // Tried a slice at a time, so that the break check runs between the tries.
  for (;;) {
    const Clock::time_point tried = Clock::now();
    http_ = httpConnect2(server.c_str(), ippPort(), addresses.get(), AF_UNSPEC, cupsEncryption(), 1,
                         kSliceMilliseconds, nullptr);
    if (http_ != nullptr) return;
    const Clock::time_point now = Clock::now();
    // A try that fails in under 125 ms was turned down rather than left waiting, so repeating it
    // is pointless; one that used its 250 ms slice is repeated until the deadline.
    if (now - tried < std::chrono::milliseconds(kSliceMilliseconds / 2)) NotAnswering("");
    if (now >= deadline) NotAnswering(" within " + std::to_string(kPrintSystemWaitSeconds) + " seconds");
    CheckForBreak();
  }
}

void PrintSystem::NotAnswering(const std::string& when, std::source_location where) {
  StopWithReason(failure::kNotReady, subject_, FileOp::kOpen, action_,
                 "no print system answers at " + EscapedName(ServerName()) + when + unreachable_, where);
}

int PrintSystem::OnWait(http_t*, void* data) {
  auto& self = *static_cast<PrintSystem*>(data);
  if (!self.cancelling_ && !self.break_) {
    // The check ends the program by throwing, which must not pass through the library.
    try {
      CheckForBreak();
    } catch (...) {
      self.break_ = std::current_exception();
    }
  }
  // Returning 0 makes the library give up the request; 1 grants it another slice.
  if (self.break_ && !self.cancelling_) return 0;
  if (Clock::now() < self.deadline_) return 1;
  self.timedOut_ = true;
  return 0;
}

}  // namespace cheatfolio
