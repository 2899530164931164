#include "print_queue/print_queue.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <source_location>
#include <utility>

#include "base/break_check.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "base/quoted_name.h"

namespace cheatfolio {

namespace {

using Clock = std::chrono::steady_clock;

// A wait of the client library is cut into slices; after each the break check runs.
constexpr int kSliceMilliseconds = 250;
constexpr double kSliceSeconds = kSliceMilliseconds / 1000.0;
constexpr auto kWait = std::chrono::seconds(kPrintSystemWaitSeconds);
// An unfinished job is cancelled on the way out, if the print system answers that quickly.
constexpr auto kCancelWait = std::chrono::seconds(1);

constexpr const char* kPrintTo = "print to";
constexpr const char* kListQueuesOf = "list the print queues of";
constexpr const char* kChooseAnother = "; choose a file or a print queue with prnsetup";
constexpr const char* kQueuesListed = " (cheatfolio-tool printers lists the queues)";

// The print system never asks for a password on the terminal: its question is left unanswered,
// and the request fails as not allowed.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// The server as the user would name it in CUPS_SERVER: a Unix socket's path, or host:port.
std::string ServerName() {
  const std::string server = cupsServer();
  if (!server.empty() && server.front() == '/') return server;
  return server + ":" + std::to_string(ippPort());
}

// The failure code for what the print system answered.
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

bool Succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_CONFLICTING; }

// What the print system said last, escaped (its words come from outside), without the full stop
// the sentence puts after it.
std::string LastError() {
  const char* text = cupsLastErrorString();
  std::string said = text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
  while (!said.empty() && (said.back() == '.' || said.back() == ' ')) said.pop_back();
  return EscapedName(said);
}

// One connection to the print system that CUPS_SERVER, the user's client.conf or the machine
// names. Its waits end after kWait, or at once on a break.
class PrintSystem {
 public:
  // `subject` and `action` make the failure sentence: could not ACTION "SUBJECT". `unreachable`
  // is said when no print system answers, after where it was looked for.
  PrintSystem(std::string subject, std::string action, std::string unreachable)
      : subject_(std::move(subject)), action_(std::move(action)), unreachable_(std::move(unreachable)) {
    cupsSetPasswordCB2(NoPassword, nullptr);
    Connect();
    httpSetTimeout(http_, kSliceSeconds, OnWait, this);
  }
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
                         std::source_location where = std::source_location::current()) {
    TakeBreak();
    if (timedOut_) {
      Stop(failure::kNotReady,
           "the print system at " + EscapedName(ServerName()) + " did not answer within " +
               std::to_string(kPrintSystemWaitSeconds) + " seconds",
           where);
    }
    Stop(code, why, where);
  }
  [[noreturn]] void Fail(const std::string& why, std::source_location where = std::source_location::current()) {
    Fail(why + ": " + LastError(), CodeOf(cupsLastError()), where);
  }

  [[noreturn]] void Stop(int code, const std::string& why,
                         std::source_location where = std::source_location::current()) {
    StopWithReason(code, subject_, FileOp::kWrite, action_, why, where);
  }

  // Cancels `job` on the way out of a failure, when the connection is still there; a break no
  // longer counts, and the print system has kCancelWait.
  void Cancel(const char* queue, int job) {
    if (httpGetFd(http_) < 0 || timedOut_) return;
    cancelling_ = true;
    Begin(kCancelWait);
    cupsCancelJob2(http_, queue, job, 0);
    cancelling_ = false;
    timedOut_ = false;
  }

 private:
  // The library's own account of a failed connection is not to be trusted (a refused one may be
  // told as timed out): a try that ended before its slice did found no print system there.
  void Connect() {
    const std::string server = cupsServer();
    const std::string port = std::to_string(ippPort());
    http_addrlist_t* addresses = httpAddrGetList(server.c_str(), AF_UNSPEC, port.c_str());
    if (addresses == nullptr) NotAnswering("");
    const Clock::time_point deadline = Clock::now() + kWait;
    // Tried a slice at a time, so that the break check runs between the tries.
    for (;;) {
      const Clock::time_point tried = Clock::now();
      http_ = httpConnect2(server.c_str(), ippPort(), addresses, AF_UNSPEC, cupsEncryption(), 1,
                           kSliceMilliseconds, nullptr);
      if (http_ != nullptr) break;
      const Clock::time_point now = Clock::now();
      if (now - tried < std::chrono::milliseconds(kSliceMilliseconds / 2)) {
        httpAddrFreeList(addresses);
        NotAnswering("");
      }
      if (now >= deadline) {
        httpAddrFreeList(addresses);
        NotAnswering(" within " + std::to_string(kPrintSystemWaitSeconds) + " seconds");
      }
      try {
        CheckForBreak();
      } catch (...) {
        httpAddrFreeList(addresses);
        throw;
      }
    }
    httpAddrFreeList(addresses);
  }

  [[noreturn]] void NotAnswering(const std::string& when,
                                 std::source_location where = std::source_location::current()) {
    StopWithReason(failure::kNotReady, subject_, FileOp::kOpen, action_,
                   "no print system answers at " + EscapedName(ServerName()) + when + unreachable_, where);
  }

  // Called by the client library after each slice of a wait without an answer: 1 waits on.
  static int OnWait(http_t*, void* data) {
    auto& self = *static_cast<PrintSystem*>(data);
    if (!self.cancelling_ && !self.break_) {
      // The check ends the program by throwing, which must not pass through the library.
      try {
        CheckForBreak();
      } catch (...) {
        self.break_ = std::current_exception();
      }
    }
    if (self.break_ && !self.cancelling_) return 0;
    if (Clock::now() < self.deadline_) return 1;
    self.timedOut_ = true;
    return 0;
  }

  std::string subject_;
  std::string action_;
  std::string unreachable_;
  http_t* http_ = nullptr;
  Clock::time_point deadline_ = Clock::now() + kWait;
  std::exception_ptr break_;
  bool timedOut_ = false;
  bool cancelling_ = false;
};

struct Destination {
  cups_dest_t* dest = nullptr;
  Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  ~Destination() {
    if (dest != nullptr) cupsFreeDests(1, dest);
  }
};

struct Options {
  int count = 0;
  cups_option_t* options = nullptr;
  Options() = default;
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
  ~Options() { cupsFreeOptions(count, options); }
};

// Where a print to the default destination ends when there is none, or it is gone.
std::string NoDefault() {
  for (const char* variable : {"LPDEST", "PRINTER"}) {
    const char* named = std::getenv(variable);
    if (named != nullptr && *named != '\0' && std::strcmp(named, "lp") != 0) {
      return std::string("the print system has no queue \"") + EscapedName(named) + "\", which " + variable +
             " names as the default";
    }
  }
  return "the print system at " + EscapedName(ServerName()) +
         " has no default printer (lpoptions -d NAME sets one; prnsetup can name a queue as lp:NAME)";
}

// Whether the print system has a queue `name`, asked on the program's own connection: the
// library, not finding one, would look for it on the network through a connection of its own,
// which waits a minute for a print system that does not answer.
bool HasQueue(PrintSystem& system, const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   name.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  system.Begin();
  ippDelete(cupsDoRequest(system.Http(), request, "/"));
  system.TakeBreak();
  if (Succeeded(cupsLastError())) return true;
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return false;
  system.Fail("the print system could not look for the queue");
}

std::string NoQueue(const std::string& name) {
  return "the print system at " + EscapedName(ServerName()) + " has no queue \"" + EscapedName(name) + "\"" +
         kQueuesListed;
}

void FindDestination(PrintSystem& system, const PrintQueue& queue, Destination& found) {
  if (!queue.IsDefault() && !HasQueue(system, queue.name)) system.Stop(failure::kFileNotFound, NoQueue(queue.name));
  system.Begin();
  found.dest = cupsGetNamedDest(system.Http(), queue.IsDefault() ? nullptr : queue.name.c_str(),
                                queue.instance.empty() ? nullptr : queue.instance.c_str());
  system.TakeBreak();
  if (found.dest != nullptr) return;
  // Not found: no default, or a queue that went since it was asked for.
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
    system.Fail(queue.IsDefault() ? NoDefault() : NoQueue(queue.name), failure::kFileNotFound);
  }
  system.Fail("the print system could not look for the queue");
}

enum class Sent { kPrinted, kFormatRefused };

bool FormatRefused() { return cupsLastError() == IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED; }

// One job of `bytes` in `format`. A refused format, when `mayRefuse`, is left to the caller.
Sent SendJob(PrintSystem& system, const cups_dest_t& dest, const Options& options, std::string_view bytes,
             const std::string& title, const char* format, bool mayRefuse) {
  const std::string queueName = std::string("the print queue \"") + EscapedName(dest.name) + "\"";
  system.Begin();
  const int job = cupsCreateJob(system.Http(), dest.name, title.c_str(), options.count, options.options);
  system.TakeBreak();
  if (job == 0) system.Fail(queueName + " refused the job");
  const auto failed = [&](const std::string& what, bool sending) -> Sent {
    const bool refused = mayRefuse && FormatRefused();
    const int code = sending && !Succeeded(cupsLastError()) && CodeOf(cupsLastError()) == failure::kGeneralFailure
                         ? failure::kWriteFault
                         : CodeOf(cupsLastError());
    const std::string why = what + ": " + LastError();
    system.Cancel(dest.name, job);
    if (refused) return Sent::kFormatRefused;
    system.Fail(why, code);
  };
  system.Begin();
  const http_status_t started = cupsStartDocument(system.Http(), dest.name, job, title.c_str(), format, 1);
  system.TakeBreak();
  if (started != HTTP_STATUS_CONTINUE) return failed(queueName + " did not take the printout", false);
  system.Begin();
  const http_status_t written = cupsWriteRequestData(system.Http(), bytes.data(), bytes.size());
  system.TakeBreak();
  if (written != HTTP_STATUS_CONTINUE) return failed("the printout could not be sent to " + queueName, true);
  system.Begin();
  const ipp_status_t finished = cupsFinishDocument(system.Http(), dest.name);
  system.TakeBreak();
  if (!Succeeded(finished)) return failed(queueName + " did not take the printout", true);
  return Sent::kPrinted;
}

}  // namespace

void PrintToQueue(const PrintQueue& queue, const std::string& port, std::string_view bytes, const std::string& title) {
  PrintSystem system(port, kPrintTo, kChooseAnother);
  Destination found;
  FindDestination(system, queue, found);
  // The destination's options, the user's lpoptions among them, as lp sends them.
  Options options;
  for (int i = 0; i < found.dest->num_options; ++i) {
    const cups_option_t& option = found.dest->options[i];
    options.count = cupsAddOption(option.name, option.value, options.count, &options.options);
  }
  if (SendJob(system, *found.dest, options, bytes, title, CUPS_FORMAT_RAW, true) == Sent::kPrinted) return;
  // A driverless printer takes no raw data: the same bytes go as plain text.
  SendJob(system, *found.dest, options, bytes, title, CUPS_FORMAT_TEXT, false);
}

std::vector<QueueListing> ListQueues() {
  PrintSystem system(ServerName(), kListQueuesOf, "");
  cups_dest_t* dests = nullptr;
  system.Begin();
  const int count = cupsGetDests2(system.Http(), &dests);
  system.TakeBreak();
  std::vector<QueueListing> listing;
  for (int i = 0; i < count; ++i) {
    listing.push_back({dests[i].name, dests[i].instance != nullptr ? dests[i].instance : "", dests[i].is_default != 0});
  }
  cupsFreeDests(count, dests);
  // After a call that worked the library may still hold an older error: only no destinations
  // at all tell of a failure.
  if (count == 0 && !Succeeded(cupsLastError()) && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    system.Fail("the print system could not list them");
  }
  std::sort(listing.begin(), listing.end(), [](const QueueListing& a, const QueueListing& b) {
    return std::pair(a.name, a.instance) < std::pair(b.name, b.instance);
  });
  return listing;
}

}  // namespace cheatfolio
