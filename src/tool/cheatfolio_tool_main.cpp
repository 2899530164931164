// cheatfolio-tool: the collection tool, for the command line and scripts.
#include <iostream>
#include <string>
#include <vector>

#include "tool/tool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return cheatfolio::RunCheatfolioTool(args, std::cin, std::cout, std::cerr);
}
