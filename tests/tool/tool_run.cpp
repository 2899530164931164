/*
 * Lists the current folder by bare names, sorted because directory iteration has no fixed order,
 * so tests can compare whole listings.
 */
#include "tool_run.h"

#include <algorithm>
#include <filesystem>

namespace cheatfolio::testing {

std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cheatfolio::testing
