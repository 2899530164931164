// A whole run of cheatfolio in the current folder on the headless console: the title's key,
// then the keys given, and how it ended.
#pragma once

#include <string>
#include <vector>

#include "screen/terminal.h"

namespace cheatfolio::testing {

struct RunEnding {
  int code = 0;
  std::string sentence;  // the failure's sentence, empty after a normal end
};

RunEnding RunCheatfolioWith(const std::vector<KeyEvent>& keys);

}  // namespace cheatfolio::testing
