// Printing through the print system: a printout sent as one job to a queue, and the list of the
// queues. Every failure ends the program through the failure rule, with a sentence that names
// the port and the queue; no call waits longer than a few seconds for the print system, and a
// break (Ctrl-C, through the break check) ends any wait.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "print_queue/queue_name.h"

namespace cheatfolio {

// How long the print system may keep the program waiting, for a connection or for an answer.
inline constexpr int kPrintSystemWaitSeconds = 5;

// Sends `bytes` to `queue` as one job titled `title`, exactly as they are (raw): where the queue
// refuses raw data, as plain text. `port` is the port as CONFIG.GAM names it.
void PrintToQueue(const PrintQueue& queue, const std::string& port, std::string_view bytes, const std::string& title);

struct QueueListing {
  std::string name;
  std::string instance;  // of the user's lpoptions; empty for the queue itself
  bool isDefault = false;
};

// The print system's destinations, sorted by name, the default (found as lp finds it) marked.
std::vector<QueueListing> ListQueues();

}  // namespace cheatfolio
