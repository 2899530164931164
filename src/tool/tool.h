// cheatfolio-tool: checks, exports, imports and prints a collection from the command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cheatfolio {

// Runs the command line `args` (without the program's name) and returns the exit code: 0
// success, 1 problems found or reported, 2 a wrong command line, 3 a file that could not be
// read or written, a collection in use, or memory run out. Standard input is `in` (import -); output and
// messages go to `out` and `err`.
int RunCheatfolioTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err);

}  // namespace cheatfolio
