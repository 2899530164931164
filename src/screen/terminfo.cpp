#include "screen/terminfo.h"

// term.h defines a macro for every capability (columns, lines, ...): this file includes nothing
// that could use one of their names.
#include <term.h>

#include <string>

namespace cheatfolio {

namespace {

// A string capability without the padding ($<5>, for terminals of old) that only tputs reads.
std::string StringCapability(const char* name) {
  const char* value = ::tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  std::string text(value);
  for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    const std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

}  // namespace

LineDrawingSet LineDrawingOfTerminal(int fd) {
  int error = 0;
  if (::setupterm(nullptr, fd, &error) != 0) return {};  // 0 is curses.h's OK
  LineDrawingSet set{StringCapability("smacs"), StringCapability("rmacs"), StringCapability("enacs"),
                     StringCapability("acsc")};
  ::del_curterm(cur_term);
  return set;
}

}  // namespace cheatfolio
