// "Game.dat" of any bytes, opened as cheatfolio opens it: the game list walked with its moves,
// letters and help, games opened and their pages read, names looked up (an exact one and one
// that opens the nearest-name picker), and a read through every record.
//
// The first byte of the input shapes the file, the rest is its content: the content is written
// 1 + (byte & 31) times over, so that a short input makes a long list of unsorted and duplicate
// names; with the byte 0xFF a hole of 32767 empty records comes first, so that the file holds
// more games than a collection may.
//
// None of this work writes: Game.dat must keep every byte. A file of whole records is read to
// its end without a failure; a file that ends in the middle of a record ends in the failure rule
// with code 100, reading Game.dat, and in nothing else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/browse_games.h"
#include "session/find_game.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/file_names.h"
#include "screen/pc_keys.h"
#include "support/fuzz_support.h"
#include "view/view_game.h"

namespace cheatfolio::fuzz {
namespace {

constexpr std::uint8_t kHoleFirst = 0xFF;
constexpr std::int64_t kHoleRecords = kMostGames;

// The information screen: both pages read and scrolled, then back to the list.
std::vector<KeyEvent> ViewKeys() {
  std::vector<KeyEvent> keys;
  for (const char page : {'C', 'D'}) {
    keys.push_back(KeyEvent::Char(static_cast<std::uint8_t>(page)));
    keys.insert(keys.end(), {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kUp});
    keys.push_back(keys::kEsc);
  }
  keys.push_back(keys::kDown);
  keys.push_back(keys::kEsc);
  return keys;
}

std::vector<KeyEvent> ListKeys() {
  std::vector<KeyEvent> keys{keys::kDown, keys::kPgDn, keys::kEnter, KeyEvent::Char('m'), keys::kEnter};
  keys.insert(keys.end(), {KeyEvent::Char('?'), KeyEvent::Char(' '), keys::kF1, keys::kDown});
  for (int i = 0; i < 8; ++i) keys.push_back(keys::kPgDn);
  keys.push_back(keys::kEnter);
  keys.insert(keys.end(), {KeyEvent::Char('Z'), keys::kUp, keys::kPgUp, KeyEvent::Char('A'), keys::kUp});
  keys.push_back(keys::kEsc);
  return keys;
}

// The content as the file holds it, or its last part when a hole comes first.
struct WrittenFile {
  std::string tail;
  std::int64_t size = 0;
};

WrittenFile WriteGameFile(const std::uint8_t* data, std::size_t size) {
  WrittenFile file;
  if (size == 0) {
    WriteFile(kGameFileName, "");
    return file;
  }
  const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
  for (int i = 0; i <= (data[0] & 31); ++i) file.tail += content;
  std::int64_t hole = 0;
  if (data[0] == kHoleFirst) hole = kHoleRecords * static_cast<std::int64_t>(kRecordSize);
  const int fd = ::open(kGameFileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0 && ::ftruncate(fd, hole) == 0, "Game.dat is made");
  Check(::pwrite(fd, file.tail.data(), file.tail.size(), hole) == static_cast<ssize_t>(file.tail.size()),
        "Game.dat is written");
  ::close(fd);
  file.size = hole + static_cast<std::int64_t>(file.tail.size());
  return file;
}

void CheckUnchanged(const WrittenFile& file) {
  struct stat info {};
  Check(::stat(kGameFileName, &info) == 0 && info.st_size == file.size, "Game.dat keeps its size");
  const int fd = ::open(kGameFileName, O_RDONLY);
  std::string tail(file.tail.size(), '\0');
  const ssize_t got = ::pread(fd, tail.data(), tail.size(), file.size - static_cast<std::int64_t>(tail.size()));
  ::close(fd);
  Check(got == static_cast<ssize_t>(tail.size()) && tail == file.tail, "Game.dat keeps its bytes");
}

GameRecord RecordAt(const WrittenFile& file, std::int64_t number) {
  GameRecord record{};
  const std::int64_t offset = number * static_cast<std::int64_t>(kRecordSize) -
                              (file.size - static_cast<std::int64_t>(file.tail.size()));
  if (offset >= 0) std::memcpy(&record, file.tail.data() + offset, kRecordSize);
  return record;
}

void Walk(HeadlessProgram& program, const WrittenFile& file) {
  ProgramState& state = program.state;
  const std::vector<KeyEvent> listKeys = ListKeys();
  for (const KeyEvent key : listKeys) program.terminal.Key(key);
  GameCommands commands = StandardGameCommands();
  // Each game opened is read page by page; with no game under the cursor Enter does nothing.
  commands.view = [&program](ProgramState& viewed, Line78 name) {
    program.terminal.KeysFirst(ViewKeys());
    ViewGame(viewed, name);
  };
  commands.add = [](ProgramState&) { Check(false, "no key of the walk adds"); };
  commands.edit = [](ProgramState&, Line78&) { Check(false, "no key of the walk edits"); };
  commands.remove = [](ProgramState&, Line78&) { Check(false, "no key of the walk deletes"); };
  BrowseGames(state, commands);
  Check(program.terminal.KeysLeftInAll() == 0, "the list ends on the last key, Esc");

  const std::int64_t games = file.size / static_cast<std::int64_t>(kRecordSize);
  if (games > 0) {
    // The last game's name is found where it first stands, whole and as stored.
    const GameRecord last = RecordAt(file, games - 1);
    const FoundGame found = FindGame(state, last.Name);
    Check(found.found && found.position <= games - 1, "a stored name is found");
    const GameRecord atFound = RecordAt(file, found.position);
    Check(SameName(atFound.Name, last.Name), "the game found bears the name");
    Check(std::memcmp(&atFound, &state.CurrentGame, kRecordSize) == 0, "the game is loaded as stored");
    // A name past every other: the scan reads to the end and the picker opens.
    program.terminal.Keys({keys::kPgDn, keys::kDown, KeyEvent::Char('q'), keys::kEnter});
    FindGame(state, MakeLine(std::string(kLineCapacity, '\xFF')));
  }
  OpenRecordFile(state.GameFile);
  while (!AtEndOfFile(state.GameFile)) ReadRecord(state.GameFile, state.CurrentGame);
  CloseRecordFile(state.GameFile);
}

}  // namespace

void TestOneInput(std::string_view input) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
  const std::size_t size = input.size();
  const WrittenFile file = WriteGameFile(data, size);
  const bool damaged = file.size % static_cast<std::int64_t>(kRecordSize) != 0;
  HeadlessProgram program;
  BindFile(program.state.GameFile, kGameFileName);
  try {
    Walk(program, file);
    Check(!damaged, "a file that ends in the middle of a record fails");
  } catch (const FileFailure& failure) {
    Check(damaged, "a file of whole records is read without a failure");
    Check(failure.Code() == failure::kDamagedFile && failure.Op() == FileOp::kRead &&
              failure.FileName() == kGameFileName,
          "a damaged Game.dat ends with code 100 on reading it");
  }
  CheckUnchanged(file);
}

}  // namespace cheatfolio::fuzz
