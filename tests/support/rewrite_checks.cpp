/*
 * Builds game records whose bytes are fixed by a seed, works out in memory what a change should
 * make of them, and compares that byte for byte with what the real collection code leaves on disk.
 * A test plans a route with PlanWay, changes the files through CollectionFiles::Apply, and hands
 * old and expected bytes to OldOrNew or WhichCollection. Other helpers leave an interrupted copy
 * with its mark behind, or turn a failure into a code and line. The file names are relative, so
 * the test's own folder must be current before these helpers run.
 */
#include "support/rewrite_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>

#include "db/copy_mark.h"
#include "db/failure.h"
#include "db/rewrite.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"

namespace cheatfolio::testing {

GameRecord Filled(const std::string& name, unsigned seed) {
  // The fill repeats only for seeds a multiple of 251 apart, as 251 is prime. With seed 0 the
  // first two bytes are 7 and 38, with seed 1 they are 104 and 135. The name is assigned last
  // because the fill runs over its bytes too.
  GameRecord record;
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  for (std::size_t i = 0; i < kRecordSize; ++i) bytes[i] = static_cast<unsigned char>((i * 31 + seed * 97 + 7) % 251);
  record.Name.Assign(name);
  return record;
}

std::vector<GameRecord> FilledGames(const std::vector<std::string>& names) {
  // Keeps the order given and sorts nothing; the index is the seed, so games of the same name
  // still differ in their other bytes.
  std::vector<GameRecord> games;
  for (std::size_t i = 0; i < names.size(); ++i) games.push_back(Filled(names[i], static_cast<unsigned>(i)));
  return games;
}

std::vector<GameRecord> ManyGames(int count) {
  std::vector<GameRecord> games;
  for (int i = 0; i < count; ++i) {
    // Sixteen characters hold "GAME " with the ten digits of the largest int and the closing zero.
    // Names keep four digits up to 5000 games, the last being "GAME 9998".
    char name[16];
    std::snprintf(name, sizeof name, "GAME %04d", 2 * i);
    games.push_back(Filled(name, static_cast<unsigned>(i)));
  }
  return games;
}

std::string Describe(const std::string& bytes) {
  constexpr std::size_t kShown = 12;  // a whole collection of thousands says nothing more
  std::string text;
  // Rounds up, so a torn record at the end of the file is shown as well.
  const std::size_t records = (bytes.size() + kRecordSize - 1) / kRecordSize;
  for (std::size_t i = 0; i < records; ++i) {
    // Of 4000 records this shows 0 to 11, then "..." and 3988 to 3999. Requiring more than 24
    // keeps the jump going forward, so no record is shown twice.
    if (i == kShown && records > 2 * kShown) {
      text += "...";
      i = records - kShown;
    }
    const std::string record = bytes.substr(i * kRecordSize, kRecordSize);
    // Zeroed first because a torn last record copies fewer bytes than a whole one.
    GameRecord game{};
    std::memcpy(&game, record.data(), record.size());
    text += '[';
    text += game.Name.Text();
    text += " #";
    // Hashes the raw bytes, so records that share a name but differ elsewhere can be told apart;
    // equal numbers don't prove equal records.
    text += std::to_string(std::hash<std::string>{}(record) % 10000);
    text += ']';
  }
  return text + " " + std::to_string(bytes.size()) + " bytes";
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kInsert: return "insert";
    case Kind::kRemove: return "removal";
    case Kind::kReplace: return "edit-replace";
    case Kind::kEditInPlace: return "edit in place";
    case Kind::kWhole: return "whole-collection merge";
  }
  return "";
}

// A position outside `old`, a negative one included, makes at() throw std::out_of_range.
GameRecord KeepingItsPlace(const std::vector<GameRecord>& old, RecordNumber position) {
  // Seeds one apart give every byte another value, and ManyGames and FilledGames seed each game
  // with its own number.
  return Filled(std::string(old.at(static_cast<std::size_t>(position)).Name.Text()), static_cast<unsigned>(position) + 1);
}

std::vector<GameRecord> Rewritten(Kind kind, std::vector<GameRecord> old, RecordNumber position,
                                  const GameRecord& record) {
  const bool removes = kind == Kind::kRemove || kind == Kind::kReplace || kind == Kind::kEditInPlace;
  // A position that names no record takes nothing out, yet a replace still goes on to insert its
  // record.
  if (removes && position >= 0 && position < static_cast<RecordNumber>(old.size())) {
    old.erase(old.begin() + position);
  }
  if (kind == Kind::kRemove) return old;
  // Equal names are passed over, so a new B in A, B, B, C lands behind both others. The walk
  // starts at the front and stops at the first greater name, even in a collection that isn't
  // sorted: B in A, C, B goes in front of C.
  auto at = old.begin();
  while (at != old.end() && CompareNames(at->Name, record.Name) != Order::kGreater) ++at;
  old.insert(at, record);
  return old;
}

const char* WayName(Way way) {
  switch (way) {
    case Way::kSharedBlocks: return "SharedBlocks";
    case Way::kBufferCopy: return "BufferCopy";
    case Way::kThroughNeighbour: return "ThroughNeighbour";
    case Way::kCopyBack: return "CopyBack";
    case Way::kCopyBackMarkBeside: return "CopyBackMarkBeside";
  }
  return "";
}

// The failures add up: kThroughNeighbour needs the refused rename, kCopyBack also the refused
// neighbour file, and kCopyBackMarkBeside the refused attribute on top of both.
void PlanWay(FaultyCalls& calls, Way way) {
  const bool copyBack = way == Way::kCopyBack || way == Way::kCopyBackMarkBeside;
  if (way == Way::kBufferCopy) {
    calls.FailEvery(Call::kCloneRange, EOPNOTSUPP);
  } else {
    calls.ShareBlocks();
  }
  // EXDEV is what a rename between two file systems gives.
  if (way == Way::kThroughNeighbour || copyBack) calls.FailRenameOf("Deter.pee", EXDEV);
  if (copyBack) calls.FailOpenOf(".cheatfolio-new", EACCES);
  if (way == Way::kCopyBackMarkBeside) calls.FailEvery(Call::kFsetxattr, ENOTSUP);
}

std::string WayTestName(const ::testing::TestParamInfo<Way>& param) { return WayName(param.param); }

// Opens nothing yet, so a test can write its files and plan its failures before Open or the first
// Apply.
CollectionFiles::CollectionFiles(std::size_t bufferBytes) : copyBufferBytes(bufferBytes) {}

// CurrentSystemCalls is asked here, so the calls a test wants used must be in place before the
// opening.
void CollectionFiles::Open() {
  collection.Open("Game.dat", ".", cheatfolio::Collection::Use::kChange, CurrentSystemCalls(), copyBufferBytes);
}

// An insert and a merge ignore `position`, and a removal ignores `record`. The two replaces make
// the same call; only the record handed in sets them apart.
void CollectionFiles::Apply(Kind kind, RecordNumber position, const GameRecord& record) {
  if (!collection.IsOpen()) Open();
  switch (kind) {
    case Kind::kInsert: collection.InsertGame(record); break;
    case Kind::kRemove: collection.RemoveGame(position); break;
    case Kind::kReplace:
    case Kind::kEditInPlace: collection.ReplaceGame(position, record); break;
    case Kind::kWhole: collection.ReplaceAllGames(MergeOf(record)); break;
  }
}

// Streams the records of Game.dat as they lie, with `record` in front of the first greater name;
// it reads the collection by itself, outside the calls a test counts or fails.
RecordSource CollectionFiles::MergeOf(const GameRecord& record) {
  // The state sits behind shared pointers so that the function can be copied although a stream
  // cannot, and all copies go on from one place in the file.
  auto in = std::make_shared<std::ifstream>("Game.dat", std::ios::binary);
  auto pending = std::make_shared<std::optional<GameRecord>>(record);
  auto ahead = std::make_shared<std::optional<GameRecord>>();
  return [in, pending, ahead](GameRecord& next) {
    // Keeps one record read ahead. With A and C in the file and B to merge, the calls give A, then
    // B while C waits, then C, then false. A torn record at the end fails the read and is left
    // out.
    if (!*ahead) {
      GameRecord read;
      if (in->read(reinterpret_cast<char*>(&read), kRecordSize)) *ahead = read;
    }
    if (*pending && (!*ahead || CompareNames((*ahead)->Name, (*pending)->Name) == Order::kGreater)) {
      next = **pending;
      pending->reset();
      return true;
    }
    if (!*ahead) return false;
    next = **ahead;
    ahead->reset();
    return true;
  };
}

bool FileHolds(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // Comparing sizes first rejects a longer file that merely begins with `bytes`, and lets an empty
  // file match empty bytes without a read.
  bool same = ::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) == bytes.size();
  // One buffer for every check: a fresh one would be zero-filled (page by page) each time.
  thread_local std::vector<char> piece(std::size_t{1} << 20);
  for (std::size_t at = 0; same && at < bytes.size();) {
    const ssize_t n = ::pread(fd, piece.data(), std::min(piece.size(), bytes.size() - at), static_cast<off_t>(at));
    // A short read just moves on by what it got; an error or an early end clears `same`, which
    // also ends the loop.
    same = n > 0 && std::memcmp(piece.data(), bytes.data() + at, static_cast<std::size_t>(n)) == 0;
    at += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  ::close(fd);
  return same;
}

// The old bytes are tried first, so a change that alters nothing is reported as kOld.
Holds WhichCollection(const std::string& path, const std::string& oldBytes, const std::string& newBytes) {
  if (FileHolds(path, oldBytes)) return Holds::kOld;
  if (FileHolds(path, newBytes)) return Holds::kNew;
  return Holds::kNeither;
}

::testing::AssertionResult OldOrNew(const std::string& path, const std::string& oldBytes,
                                    const std::string& newBytes) {
  if (WhichCollection(path, oldBytes, newBytes) != Holds::kNeither) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "neither the old nor the new collection: " << Describe(ReadBytes(path))
                                       << "\n  old " << Describe(oldBytes) << "\n  new " << Describe(newBytes);
}

// The hash is taken from "Deter.pee" itself and the length from `copied`, so that file must
// already be written.
std::string MarkFor(const std::string& copied, bool beside) {
  CopyMark mark;
  mark.bytes = static_cast<std::int64_t>(copied.size());
  mark.from = std::filesystem::absolute("Deter.pee").string();
  const int fd = ::open("Deter.pee", O_RDONLY | O_CLOEXEC);
  mark.hash = HashOfFile(fd, mark.bytes, "Deter.pee");
  ::close(fd);
  struct stat info {};
  if (beside && ::stat("Game.dat", &info) == 0) mark.forInode = info.st_ino;
  return MarkText(mark);
}

// Both files are written before the mark, which needs the hash of one and the inode or attribute
// of the other.
void LeaveAMarkedCopy(const std::string& torn, const std::string& copied, bool beside) {
  WriteBytes("Game.dat", torn);
  WriteBytes("Deter.pee", copied);
  const std::string text = MarkFor(copied, beside);
  if (beside) {
    WriteBytes("Deter.pee.copy", text);
  } else if (::setxattr("Game.dat", kCopyMarkAttribute, text.data(), text.size(), 0) != 0) {
    ADD_FAILURE() << "no attribute can be set here: " << std::strerror(errno);
  }
}

// Asking with size 0 gives only the attribute's length, so an empty mark counts; a file that can't
// be asked counts as unmarked.
bool HasCopyMark(const std::string& path) { return ::getxattr(path.c_str(), kCopyMarkAttribute, nullptr, 0) >= 0; }

// "Game.dat" becomes "8:Game.dat"; the length is in bytes.
std::string WithLength(const std::string& path) { return std::to_string(path.size()) + ":" + path; }

std::string MarkOf110(const std::string& kind, const std::string& from, const std::string& into) {
  return "cheatfolio copy 1\n" + kind + "\nfrom " + WithLength(from) + "\ninto " + WithLength(into) + "\n";
}

// A failed assertion leaves only this function, and the calling test runs on.
void SetCopyMarkAttribute(const std::string& path, const std::string& text) {
  ASSERT_EQ(0, ::setxattr(path.c_str(), kCopyMarkAttribute, text.data(), text.size(), 0));
}

std::map<std::string, std::string> FilesBelow() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    // is_regular_file follows links, so a link to a file has to be left out separately.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    const std::string path = entry.path().string();
    // The mark is joined to the bytes, so gaining or losing one shows as a difference even when
    // the contents stay the same. Keys begin with "./", as in "./Game.dat".
    files[path] = ReadBytes(path) + (HasCopyMark(path) ? "+mark" : "");
  }
  return files;
}

// Only a FileFailure becomes an Ending; other exceptions reach the test.
Ending EndingOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const FileFailure& failure) {
    return {failure.Code(), FailureLine(failure)};
  }
  return {};
}

::testing::AssertionResult IsFailureLine(const std::string& line, int code) {
  char digits[8];
  // Code 5 is looked for as "005". The whole line has to match, so text before or after it fails
  // the check.
  std::snprintf(digits, sizeof digits, "%03d", code);
  std::string pattern = "Runtime error ";
  pattern += digits;
  pattern += " at [0-9A-F]{4}:[0-9A-F]{4}\\.";
  if (std::regex_match(line, std::regex(pattern))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << line << "\" is not the failure line of code " << digits;
}

}  // namespace cheatfolio::testing
