// The port names that mean a print queue rather than a file: the PC's printer names, which mean
// the print system's default printer, and "lp:NAME" for the queue NAME.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cheatfolio {

struct PrintQueue {
  // Empty: the print system's default destination, found as lp finds it (LPDEST, PRINTER, the
  // user's lpoptions, the server's default).
  std::string name;
  // "name/instance" names an instance of the user's lpoptions.
  std::string instance;
  bool IsDefault() const { return name.empty(); }
};

// The queue a port names, or nothing for a file or a device:
// - PRN, LPT1, LPT2, LPT3 in any case, with or without a colon, blanks behind it (the PC ignored
//   them): the default destination;
// - "lp:NAME" (the prefix in any case): the queue NAME, "lp:NAME/INSTANCE" an instance of it;
//   "lp:" alone the default destination.
// The port's bytes above 127 are code page 437 (prnsetup stores typed characters so) unless they
// are UTF-8 (an editor's CONFIG.GAM); a queue name is UTF-8.
std::optional<PrintQueue> QueueOfPort(std::string_view port);

// The title of a job: `name` (code page 437) in UTF-8, its control characters (0 to 31, 127)
// left out.
std::string JobTitleOf(std::string_view name);

}  // namespace cheatfolio
