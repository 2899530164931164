#include "tool_run.h"

#include <algorithm>
#include <filesystem>

namespace cheatfolio::testing {

std::string BytesOf(const std::vector<GameRecord>& games) {
  std::string bytes;
  for (const GameRecord& game : games) bytes.append(reinterpret_cast<const char*>(&game), kRecordSize);
  return bytes;
}

std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cheatfolio::testing
