// Small collections and a scratch folder for tests.
#pragma once

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "db/game_record.h"

namespace cheatfolio::testing {

struct GameFields {
  std::string name;
  std::string company;
  std::string type;
  std::string systems;
  std::vector<std::string> codes;        // lines from 1; "" leaves a line empty
  std::vector<std::string> description;  // likewise
};

GameRecord MakeGame(const GameFields& fields);
// Games named by the given names, with a company, type and systems made from each name.
std::vector<GameRecord> NamedGames(const std::vector<std::string>& names);
// `count` games named "GAME 0001" and so on, in name order.
std::vector<GameRecord> NumberedGames(int count);

// The bytes of a collection of `games`, record after record.
std::string CollectionBytes(const std::vector<GameRecord>& games);
void WriteGameFile(const std::string& path, const std::vector<GameRecord>& games);
std::vector<GameRecord> ReadGameFile(const std::string& path);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The names in the current folder.
std::set<std::string> NamesHere();

// The failure code an operation ends the program with, or 0 when it succeeds.
int FailureCode(const std::function<void()>& operation);

// Makes a fresh folder and works in it for the life of the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace cheatfolio::testing

namespace cheatfolio::testing {

// Runs `body` in a child process without root's rights (root may write any file, so read-only
// files only refuse an ordinary user) and gives its exit code.
int RunUnprivileged(const std::function<int()>& body);

}  // namespace cheatfolio::testing
