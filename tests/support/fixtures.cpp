/*
 * Builds game records in memory, moves them to and from files as raw bytes, and gives tests a
 * folder or a child process of their own. The file helpers take paths as they are, so relative
 * ones land in the ScratchFolder while one is alive, since it changes the current folder of the
 * whole process. Records are copied without conversion, which relies on kRecordSize being the size
 * of a GameRecord in memory.
 */
#include "support/fixtures.h"

#include "db/failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cheatfolio::testing {

GameRecord MakeGame(const GameFields& fields) {
  GameRecord record{};
  record.Name.Assign(fields.name);
  record.Company.Assign(fields.company);
  record.GameType.Assign(fields.type);
  record.Systems.Assign(fields.systems);
  // Lines beyond kPageLines are dropped without an error.
  for (std::size_t i = 0; i < fields.codes.size() && i < kPageLines; ++i) record.Codes.lines[i].Assign(fields.codes[i]);
  for (std::size_t i = 0; i < fields.description.size() && i < kPageLines; ++i) {
    record.Description.lines[i].Assign(fields.description[i]);
  }
  return record;
}

std::vector<GameRecord> NamedGames(const std::vector<std::string>& names) {
  std::vector<GameRecord> games;
  for (const std::string& name : names) {
    games.push_back(MakeGame({name, "Maker of " + name, "Arcade", "PC", {}, {}}));
  }
  return games;
}

std::vector<GameRecord> NumberedGames(int count) {
  std::vector<GameRecord> games;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    // The padding makes text order equal number order, "GAME 0002" before "GAME 0010". This holds
    // up to 9999.
    std::snprintf(name, sizeof name, "GAME %04d", i);
    games.push_back(MakeGame({name, "Company", "Puzzle", "PC", {}, {}}));
  }
  return games;
}

std::string CollectionBytes(const std::vector<GameRecord>& games) {
  std::string bytes;
  bytes.reserve(games.size() * kRecordSize);
  for (const GameRecord& game : games) bytes.append(reinterpret_cast<const char*>(&game), kRecordSize);
  return bytes;
}

void WriteGameFile(const std::string& path, const std::vector<GameRecord>& games) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << CollectionBytes(games);
}

std::vector<GameRecord> ReadGameFile(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  // The division drops an incomplete record at the end: two and a half records are read as two.
  std::vector<GameRecord> games(bytes.size() / kRecordSize);
  // No copy for no records: an empty vector's data() may be null, which memcpy must not get.
  if (!games.empty()) std::memcpy(games.data(), bytes.data(), games.size() * kRecordSize);
  return games;
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so the bytes can be
  // read back at once.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> NamesHere() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

int FailureCode(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const FileFailure& failure) {
    return failure.Code();
  }
  return 0;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a link whose target is gone still exists here.
  return ::lstat(path.c_str(), &info) == 0;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cheatfolio-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in `pattern`, which is why path_ is set
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Leaves the folder before it is removed, so that the process does not stay in one that is gone.
  std::filesystem::current_path(previous_, ignored);
  // Give back write permission that a test took away, so the folder can be removed.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace cheatfolio::testing

#include <sys/wait.h>

namespace cheatfolio::testing {

int RunUnprivileged(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // The group goes first: after setuid the process has no right to change it any more.
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(120);
    }
    int code = 0;
    try {
      code = body();
    } catch (...) {
      // 120 and 121 tell of a failed change of user and of an exception, so `body` should not
      // return them itself.
      code = 121;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Only the low eight bits of an exit code arrive, so 256 would read as 0. A child ended by a
  // signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace cheatfolio::testing
