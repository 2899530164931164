// printers: the print system's destinations, as prnsetup takes them (lp:NAME), the default
// marked: the one PRN and LPT1 to LPT3 print to.
#include <ostream>

#include "base/quoted_name.h"
#include "print_queue/print_queue.h"
#include "tool/commands.h"

namespace cheatfolio {

int PrintersCommand(std::ostream& out, std::ostream& err) {
  const std::vector<QueueListing> queues = ListQueues();
  if (queues.empty()) {
    Tell(err) << "the print system has no print queues.\n";
    return tool_exit::kProblems;
  }
  for (const QueueListing& queue : queues) {
    out << "lp:" << EscapedName(queue.name);
    if (!queue.instance.empty()) out << '/' << EscapedName(queue.instance);
    if (queue.isDefault) out << " (default)";
    out << '\n';
  }
  return tool_exit::kSuccess;
}

}  // namespace cheatfolio
