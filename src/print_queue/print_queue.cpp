#include "print_queue/print_queue.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/quoted_name.h"
#include "db/failure_codes.h"
#include "print_queue/print_system.h"

namespace cheatfolio {

namespace {

constexpr const char* kPrintTo = "print to";
constexpr const char* kListQueuesOf = "list the print queues of";
constexpr const char* kChooseAnother = "; choose a file or a print queue with prnsetup";
constexpr const char* kQueuesListed = " (cheatfolio-tool printers lists the queues)";

bool Succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_CONFLICTING; }

struct Destination {
  cups_dest_t* dest = nullptr;
  Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  ~Destination() {
    if (dest != nullptr) cupsFreeDests(1, dest);
  }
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

// One job of `bytes` in `format`, with the destination's options (the user's lpoptions among
// them, as lp sends them). A refused format, when `mayRefuse`, is left to the caller.
Sent SendJob(PrintSystem& system, const cups_dest_t& dest, std::string_view bytes, const std::string& title,
             const char* format, bool mayRefuse) {
  const std::string queueName = std::string("the print queue \"") + EscapedName(dest.name) + "\"";
  system.Begin();
  const int job = cupsCreateJob(system.Http(), dest.name, title.c_str(), dest.num_options, dest.options);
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
  if (SendJob(system, *found.dest, bytes, title, CUPS_FORMAT_RAW, true) == Sent::kPrinted) return;
  // A driverless printer takes no raw data: the same bytes go as plain text.
  SendJob(system, *found.dest, bytes, title, CUPS_FORMAT_TEXT, false);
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
