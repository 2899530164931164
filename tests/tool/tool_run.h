// Runs cheatfolio-tool's commands in-process, with captured streams.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "db/file_names.h"
#include "support/fixtures.h"
#include "tool/tool.h"

namespace cheatfolio::testing {

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  ToolRun run;
  run.code = RunCheatfolioTool(args, in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Runs the built cheatfolio-tool with `args` in the current folder, standard input empty, and
// waits for the child by its pid. Safe to call from several threads at once.
ToolRun RunToolProgram(const std::vector<std::string>& args);

// The names of the entries of the current folder, sorted.
std::vector<std::string> FolderEntries();

}  // namespace cheatfolio::testing
