#include "db/rewrite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "db/failure.h"
#include "db/failure_codes.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"
#include "support/rewrite_checks.h"

namespace cheatfolio {
namespace {

using testing::Call;
using testing::CollectionFiles;
using testing::CollectionBytes;
using testing::FailureCode;
using testing::FaultyCalls;
using testing::FileExists;
using testing::Filled;
using testing::FilledGames;
using testing::Kind;
using testing::ManyGames;
using testing::PlanWay;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::Way;
using testing::WriteBytes;

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

constexpr int kNew = -1;  // the record inserted, in a case's expected order

struct Case {
  const char* what;
  std::vector<std::string> names;
  Kind kind;
  RecordNumber position;
  std::string newName;
  std::vector<int> expected;  // the old records by index, and kNew
};

const Case kCases[] = {
    {"insert into an empty file", {}, Kind::kInsert, 0, "A", {kNew}},
    {"insert before the only record", {"B"}, Kind::kInsert, 0, "A", {kNew, 0}},
    {"insert after the only record", {"B"}, Kind::kInsert, 0, "C", {0, kNew}},
    {"an equal name goes after", {"B"}, Kind::kInsert, 0, "B", {0, kNew}},
    {"insert in the middle", {"A", "C", "E"}, Kind::kInsert, 0, "D", {0, 1, kNew, 2}},
    {"after every equal name", {"A", "B", "B", "C"}, Kind::kInsert, 0, "B", {0, 1, 2, kNew, 3}},
    {"a prefix sorts first", {"ABCD"}, Kind::kInsert, 0, "ABC", {kNew, 0}},
    {"a trailing blank differs", {"A "}, Kind::kInsert, 0, "A", {kNew, 0}},
    {"a digit before a letter", {"3D CHESS", "ALPHA"}, Kind::kInsert, 0, "1942", {kNew, 0, 1}},
    {"a high byte after ASCII", {"ZORK", "\x82T\x82"}, Kind::kInsert, 0, "\x81", {0, kNew, 1}},
    {"out of order: before the first greater", {"A", "D", "B"}, Kind::kInsert, 0, "C", {0, kNew, 1, 2}},
    {"remove the only record", {"A"}, Kind::kRemove, 0, "", {}},
    {"remove the first", {"A", "B", "C"}, Kind::kRemove, 0, "", {1, 2}},
    {"remove the middle", {"A", "B", "C"}, Kind::kRemove, 1, "", {0, 2}},
    {"remove the last", {"A", "B", "C"}, Kind::kRemove, 2, "", {0, 1}},
    {"remove one of equal names", {"B", "B", "B"}, Kind::kRemove, 1, "", {0, 2}},
    {"remove past the end", {"A", "B"}, Kind::kRemove, 2, "", {0, 1}},
    {"remove before the start", {"A", "B"}, Kind::kRemove, -1, "", {0, 1}},
    {"remove from an empty file", {}, Kind::kRemove, 0, "", {}},
    {"replace the only record", {"A"}, Kind::kReplace, 0, "Z", {kNew}},
    {"replace and move to the end", {"A", "B", "C"}, Kind::kReplace, 0, "D", {1, 2, kNew}},
    {"replace in place", {"A", "B", "C"}, Kind::kReplace, 1, "BB", {0, kNew, 2}},
    {"replace and move forward", {"A", "B", "C"}, Kind::kReplace, 2, "A", {0, kNew, 1}},
    {"replace among equal names", {"B", "B", "B"}, Kind::kReplace, 0, "B", {1, 2, kNew}},
    {"replace out of range inserts", {"A", "C"}, Kind::kReplace, 5, "B", {0, kNew, 1}},
    {"replace skips the removed record's name", {"A", "C", "B"}, Kind::kReplace, 1, "B", {0, 2, kNew}},
};

TEST(Rewrite, ResultingBytesAndFiles) {
  int caseNumber = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    const std::vector<GameRecord> old = FilledGames(c.names);
    testing::WriteGameFile("Game.dat", old);
    WriteBytes("Deter.pee", "left behind by a run that stopped");
    const GameRecord record = Filled(c.newName, 77);
    std::vector<GameRecord> expected;
    for (const int index : c.expected) expected.push_back(index == kNew ? record : old[static_cast<std::size_t>(index)]);
    const ino_t inodeBefore = InodeOf("Game.dat");

    CollectionFiles files;
    if (++caseNumber % 2 == 0) {  // either state on entry
      files.Open();
      OpenRecordFile(files.gameFile);
      CreateRecordFile(files.scratchFile);
    }
    files.Apply(c.kind, c.position, record);

    EXPECT_BYTES(CollectionBytes(expected), ReadBytes("Game.dat"));
    EXPECT_TRUE(FileExists("Deter.pee"));
    EXPECT_EQ("", ReadBytes("Deter.pee"));
    if (c.kind == Kind::kRemove) {
      ASSERT_TRUE(files.gameFile.IsOpen());
      EXPECT_TRUE(AtEndOfFile(files.gameFile));
      EXPECT_EQ(static_cast<RecordNumber>(expected.size()), RecordPosition(files.gameFile));
      EXPECT_TRUE(files.scratchFile.IsOpen());
      const bool inRange = c.position >= 0 && c.position < static_cast<RecordNumber>(old.size());
      if (!inRange) {
        EXPECT_EQ(inodeBefore, InodeOf("Game.dat")) << "rewritten although nothing changed";
      }
    } else {
      EXPECT_FALSE(files.gameFile.IsOpen());
      EXPECT_FALSE(files.scratchFile.IsOpen());
    }
  }
}

TEST(Rewrite, KeepsTheCollectionsModeBits) {
  ScratchFolder folder;
  testing::WriteGameFile("Game.dat", FilledGames({"A", "C"}));
  ::chmod("Game.dat", 0604);
  CollectionFiles files;
  files.Apply(Kind::kInsert, 0, Filled("B", 9));
  EXPECT_EQ(0604u, ModeOf("Game.dat"));
  files.Apply(Kind::kRemove, 0, Filled("", 0));
  EXPECT_EQ(0604u, ModeOf("Game.dat"));
}

std::string AttributeOf(const std::string& path, const char* name) {
  char value[256];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
}

// An access control list in the kernel's form: version 2, then (tag, permissions, id) entries,
// here the owner rw, user 1234 r, the group r, the mask r, others nothing.
std::string AccessControlList() {
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  const std::uint32_t entries[][3] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 1234}, {0x04, 4, 0xFFFFFFFF},
                                      {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return bytes;
}

// The new file takes the old one's extended attributes, its access control list among them;
// one that may not be set is left out and the change goes on.
TEST(Rewrite, TheCollectionsAttributesGoOverToTheNewFile) {
  ScratchFolder folder;
  testing::WriteGameFile("Game.dat", FilledGames({"A", "C"}));
  const std::string acl = AccessControlList();
  ASSERT_EQ(0, ::setxattr("Game.dat", "user.note", "kept", 4, 0));
  if (::setxattr("Game.dat", "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
  }
  const ino_t before = InodeOf("Game.dat");
  {
    CollectionFiles files;
    files.Apply(Kind::kInsert, 0, Filled("B", 9));
  }
  EXPECT_NE(before, InodeOf("Game.dat")) << "not a new file";
  EXPECT_EQ("kept", AttributeOf("Game.dat", "user.note"));
  EXPECT_EQ(acl, AttributeOf("Game.dat", "system.posix_acl_access"));
  EXPECT_EQ(0640u, ModeOf("Game.dat")) << "the group bits are the list's mask";
  {
    FaultyCalls calls;
    calls.FailEvery(Call::kFsetxattr, EPERM);
    CollectionFiles files;
    EXPECT_EQ(0, FailureCode([&] { files.Apply(Kind::kRemove, 0, Filled("", 0)); }));
  }
  EXPECT_BYTES(CollectionBytes({Filled("B", 9), FilledGames({"A", "C"})[1]}), ReadBytes("Game.dat"));
  EXPECT_EQ("(none)", AttributeOf("Game.dat", "user.note"));
  EXPECT_EQ(0640u, ModeOf("Game.dat"));
}

TEST(Rewrite, ALinkedCollectionStaysALink) {
  ScratchFolder folder;
  ::mkdir("store", 0755);
  testing::WriteGameFile("store/games.dat", FilledGames({"A", "C"}));
  ASSERT_EQ(0, ::symlink("store/games.dat", "Game.dat"));
  CollectionFiles files;
  files.Apply(Kind::kInsert, 0, Filled("B", 9));
  struct stat info {};
  ASSERT_EQ(0, ::lstat("Game.dat", &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ("store/games.dat", std::filesystem::read_symlink("Game.dat").string());
  const auto old = FilledGames({"A", "C"});
  EXPECT_BYTES(CollectionBytes({old[0], Filled("B", 9), old[1]}), ReadBytes("store/games.dat"));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator("store"), std::filesystem::directory_iterator()));
}

TEST(Rewrite, ACollectionNamedInAnotherCaseStaysOneFile) {
  ScratchFolder folder;
  testing::WriteGameFile("GAME.DAT", FilledGames({"A", "C"}));
  CollectionFiles files;
  files.Apply(Kind::kReplace, 0, Filled("D", 9));
  EXPECT_EQ((std::set<std::string>{"Deter.pee", "GAME.DAT"}), testing::NamesHere());
  EXPECT_BYTES(CollectionBytes({FilledGames({"A", "C"})[1], Filled("D", 9)}), ReadBytes("GAME.DAT"));
}

TEST(Rewrite, ADamagedCollectionIsNotRewritten) {
  for (const Kind kind : {Kind::kInsert, Kind::kRemove, Kind::kReplace}) {
    ScratchFolder folder;
    const std::string damaged = CollectionBytes(FilledGames({"A", "B"})) + std::string(100, 'x');
    WriteBytes("Game.dat", damaged);
    CollectionFiles files;
    EXPECT_EQ(failure::kDamagedFile, FailureCode([&] { files.Apply(kind, 0, Filled("C", 1)); }));
    EXPECT_BYTES(damaged, ReadBytes("Game.dat"));
  }
}

TEST(Rewrite, AMissingCollectionIsNotCreated) {
  ScratchFolder folder;
  CollectionFiles files;
  EXPECT_EQ(failure::kFileNotFound, FailureCode([&] { files.Apply(Kind::kInsert, 0, Filled("C", 1)); }));
  EXPECT_FALSE(FileExists("Game.dat"));
}

// Larger than the copy buffer and the name reads, so that both go round more than once.
constexpr int kManyRecords = 600;

// The records behind an edited game that moves forward stay where they were: the file system is
// asked to share their blocks, and where it cannot, the buffer copies them.
TEST(Rewrite, CopiesThroughTheBufferWhereTheFileSystemCannotShare) {
  const auto old = ManyGames(kManyRecords);
  const GameRecord record = Filled("GAME 0201", 5);  // GAME 0502, record 251, renamed: now at 101
  std::vector<GameRecord> expected = old;
  expected.erase(expected.begin() + 251);
  expected.insert(expected.begin() + 101, record);
  for (const int error : {EXDEV, ENOSYS, EINVAL, EOPNOTSUPP, ENOTTY}) {
    SCOPED_TRACE(error);
    ScratchFolder folder;
    testing::WriteGameFile("Game.dat", old);
    FaultyCalls calls;
    calls.FailEvery(Call::kCloneRange, error);
    CollectionFiles files;
    files.Apply(Kind::kReplace, 251, record);
    EXPECT_BYTES(CollectionBytes(expected), ReadBytes("Game.dat"));
    EXPECT_EQ(1, calls.Count(Call::kCloneRange)) << "asked the file system again after it could not";
    EXPECT_GT(calls.Succeeded(Call::kPwrite), 2);
  }
}

// Writes of a rewrite, as offset and length, and the runs whose blocks the file system was asked
// to share, as offset in the source, offset in the target and length.
struct WriteLog {
  std::vector<std::pair<off_t, std::size_t>> writes;
  std::vector<std::array<off_t, 3>> shares;
};
WriteLog writeLog;

ssize_t LoggedWrite(int fd, const void* buffer, std::size_t size, off_t offset) {
  writeLog.writes.emplace_back(offset, size);
  return RealSystemCalls().pwrite(fd, buffer, size, offset);
}
// As on a file system that shares blocks.
int LoggedShare(int in, off_t from, int out, off_t to, off_t length) {
  writeLog.shares.push_back({from, to, length});
  return testing::WriteAsShared(in, from, out, to, length);
}

// Behind a removed record every byte moves by a record, no whole number of pages: that run is
// copied through the buffer, and each write but the last ends on a page edge of the new file (a
// copy in other pieces would write pages in two parts, which ext4 writes back a quarter slower).
// The first record stays where it was, too little to share a block of.
TEST(Rewrite, BytesThatMoveByARecordAreWrittenInWholePages) {
  ScratchFolder folder;
  const auto old = ManyGames(kManyRecords);
  testing::WriteGameFile("Game.dat", old);
  std::vector<GameRecord> expected = old;
  expected.erase(expected.begin() + 1);
  SystemCalls calls = RealSystemCalls();
  calls.pwrite = LoggedWrite;
  calls.clone_range = LoggedShare;
  writeLog = {};
  {
    const ScopedSystemCalls logged(calls);
    CollectionFiles files;
    files.Apply(Kind::kRemove, 1, Filled("", 0));
  }
  EXPECT_BYTES(CollectionBytes(expected), ReadBytes("Game.dat"));
  EXPECT_TRUE(writeLog.shares.empty());
  ASSERT_GT(writeLog.writes.size(), 2u);
  EXPECT_EQ((std::pair<off_t, std::size_t>{0, kRecordSize}), writeLog.writes.front());
  off_t end = static_cast<off_t>(kRecordSize);
  for (std::size_t i = 1; i < writeLog.writes.size(); ++i) {
    const auto [offset, size] = writeLog.writes[i];
    EXPECT_EQ(end, offset) << "write " << i;
    end = offset + static_cast<off_t>(size);
    if (i + 1 < writeLog.writes.size()) {
      EXPECT_EQ(0, end % 4096) << "write " << i << " ends at " << end;
    }
  }
  EXPECT_EQ(static_cast<off_t>(expected.size() * kRecordSize), end);
}

// Where the file system shares blocks, the records behind an edited game that moves forward,
// which stay where they were, share their whole units of 64 KB in one request; the buffer writes
// every other byte once: those in front of the first unit edge and behind the last.
TEST(Rewrite, RecordsThatStayInPlaceShareTheirWholeUnits) {
  ScratchFolder folder;
  const auto old = ManyGames(kManyRecords);
  testing::WriteGameFile("Game.dat", old);
  const GameRecord record = Filled("GAME 0201", 5);  // GAME 0502, record 251, renamed: now at 101
  std::vector<GameRecord> expected = old;
  expected.erase(expected.begin() + 251);
  expected.insert(expected.begin() + 101, record);
  SystemCalls calls = RealSystemCalls();
  calls.pwrite = LoggedWrite;
  calls.clone_range = LoggedShare;
  {
    const ScopedSystemCalls logged(calls);
    CollectionFiles files;
    files.Open();
    writeLog = {};
    files.Apply(Kind::kReplace, 251, record);
  }
  EXPECT_BYTES(CollectionBytes(expected), ReadBytes("Game.dat"));
  constexpr off_t kUnit = 65536;
  // The records behind the game start at 252 x 4266 = 1075032, inside the 17th unit.
  const off_t end = kManyRecords * static_cast<off_t>(kRecordSize);
  const off_t shared = end / kUnit * kUnit - 17 * kUnit;
  EXPECT_EQ((std::vector<std::array<off_t, 3>>{{17 * kUnit, 17 * kUnit, shared}}), writeLog.shares);
  // The writes of the new file, in order, cover it once, leaving out the shared units.
  off_t covered = 0;
  for (const auto& [offset, size] : writeLog.writes) {
    if (covered == 17 * kUnit) covered += shared;
    EXPECT_EQ(covered, offset);
    covered = offset + static_cast<off_t>(size);
  }
  EXPECT_EQ(end, covered);
}

// An edit whose record, taken out and put in front of the first greater name, would come back to
// its own place is written over that record alone: one write of the record into the scratch file,
// one over its own 4266 bytes, and the collection stays the same file. Any other edit is a
// rewrite into a new file. Either way the bytes are those of the removal and the insert.
TEST(Rewrite, AnEditThatComesBackToItsPlaceIsWrittenOverItsOwnRecord) {
  struct Edit {
    const char* what;
    std::vector<std::string> names;
    RecordNumber position;
    std::string newName;
    bool inPlace;
  };
  const Edit edits[] = {
      {"the name kept", {"A", "B", "C"}, 1, "B", true},
      {"renamed between its neighbours", {"A", "C", "E"}, 1, "D", true},
      {"renamed to the name before it", {"A", "C", "E"}, 1, "A", true},
      {"renamed to the name after it: it goes behind that one", {"A", "C", "E"}, 1, "E", false},
      {"renamed below the name before it", {"B", "C", "E"}, 1, "A", false},
      {"the first renamed below the second", {"B", "C"}, 0, "A", true},
      {"the last renamed above every name", {"A", "B"}, 1, "ZZ", true},
      {"the only game", {"M"}, 0, "A", true},
      {"among equal names, not the last of them", {"B", "B", "B"}, 0, "B", false},
      {"the last of equal names", {"B", "B", "B"}, 2, "B", true},
      {"out of order: a greater name in front", {"C", "A", "B"}, 1, "A", false},
      {"out of order: the last renamed last", {"A", "C", "B"}, 2, "D", true},
  };
  SystemCalls calls = RealSystemCalls();
  calls.pwrite = LoggedWrite;
  calls.clone_range = LoggedShare;
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    ScratchFolder folder;
    const std::vector<GameRecord> old = FilledGames(edit.names);
    testing::WriteGameFile("Game.dat", old);
    WriteBytes("Deter.pee", "");
    const GameRecord record = Filled(edit.newName, 77);
    const ino_t inodeBefore = InodeOf("Game.dat");
    const ScopedSystemCalls logged(calls);
    CollectionFiles files;
    files.Open();
    writeLog = {};
    files.Apply(Kind::kReplace, edit.position, record);
    EXPECT_BYTES(CollectionBytes(testing::Rewritten(Kind::kReplace, old, edit.position, record)), ReadBytes("Game.dat"));
    EXPECT_EQ(edit.inPlace, inodeBefore == InodeOf("Game.dat"));
    if (edit.inPlace) {
      const std::vector<std::pair<off_t, std::size_t>> expected = {
          {0, kRecordSize}, {edit.position * static_cast<off_t>(kRecordSize), kRecordSize}};
      EXPECT_EQ(expected, writeLog.writes);
      EXPECT_TRUE(writeLog.shares.empty());
    }
    EXPECT_EQ("", ReadBytes("Deter.pee"));
    EXPECT_FALSE(files.gameFile.IsOpen());
    EXPECT_FALSE(files.scratchFile.IsOpen());
    EXPECT_EQ((std::set<std::string>{"Deter.pee", "Game.dat"}), testing::NamesHere());
  }
}

// An insert copies the records in front of its place in the reads that look for it (240 records
// each), leaving out the removed record on the way: places and removals on both sides of a read's
// edge, in the same read or in different ones.
TEST(Rewrite, PlacesFoundAcrossTheReadsThatLookForThem) {
  struct Placement {
    const char* what;
    RecordNumber removed;  // -1: an insert
    const char* name;      // old names are "GAME nnnn" with the even numbers
    RecordNumber place;    // where it ends in the new collection
  };
  const Placement placements[] = {
      {"first of all", -1, "GAME", 0},
      {"last of the first read", -1, "GAME 0477", 239},
      {"first of the second read", -1, "GAME 0479", 240},
      {"last of all", -1, "GAME 1201", kManyRecords},
      {"removed in the first read, place in the third", 100, "GAME 1001", 500},
      {"removed last of a read, place first of the next", 239, "GAME 0479", 239},
      {"removed after the place", 240, "GAME 0021", 11},
      {"removed last of all, place last", kManyRecords - 1, "GAME 1201", kManyRecords - 1},
  };
  const auto old = ManyGames(kManyRecords);
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.what);
    ScratchFolder folder;
    testing::WriteGameFile("Game.dat", old);
    const GameRecord record = Filled(p.name, 3);
    std::vector<GameRecord> expected = old;
    if (p.removed >= 0) expected.erase(expected.begin() + p.removed);
    expected.insert(expected.begin() + p.place, record);
    CollectionFiles files;
    files.Apply(p.removed >= 0 ? Kind::kReplace : Kind::kInsert, p.removed, record);
    EXPECT_BYTES(CollectionBytes(expected), ReadBytes("Game.dat"));
  }
}

// A link to another file system: the scratch file cannot be renamed there, so the new
// collection is built again beside the link's target and renamed over it.
TEST(Rewrite, ReplacesALinkToAnotherFileSystem) {
  ScratchFolder folder;
  struct stat here {};
  struct stat shm {};
  if (::stat(".", &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const std::string store = "/dev/shm/cheatfolio-" + std::to_string(::getpid());
  ::mkdir(store.c_str(), 0755);
  const std::string target = store + "/games.dat";
  const auto old = FilledGames({"A", "C"});
  testing::WriteGameFile(target, old);
  ::chmod(target.c_str(), 0640);
  ASSERT_EQ(0, ::symlink(target.c_str(), "Game.dat"));
  const ino_t inodeBefore = InodeOf(target);
  {
    CollectionFiles files;
    files.Apply(Kind::kInsert, 0, Filled("B", 9));
  }
  EXPECT_BYTES(CollectionBytes({old[0], Filled("B", 9), old[1]}), ReadBytes(target));
  EXPECT_NE(inodeBefore, InodeOf(target)) << "copied in place although a rename was possible";
  EXPECT_EQ(0640u, ModeOf(target));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(store), std::filesystem::directory_iterator()));
  EXPECT_EQ("", ReadBytes("Deter.pee"));
  std::filesystem::remove_all(store);
}

// Where no file can be made beside the collection either, the flushed scratch file is copied
// over the collection in place.
TEST(Rewrite, CopiesBackInPlaceAsTheLastResort) {
  const auto old = ManyGames(kManyRecords);
  struct Step {
    Kind kind;
    RecordNumber position;
    std::vector<GameRecord> expected;
  };
  std::vector<GameRecord> grown = old;
  grown.insert(grown.begin() + 251, Filled("GAME 0501", 5));
  std::vector<GameRecord> shrunk = old;
  shrunk.erase(shrunk.begin() + 3);
  const Step steps[] = {{Kind::kInsert, 0, grown}, {Kind::kRemove, 3, shrunk}};
  for (const Step& step : steps) {
    ScratchFolder folder;
    testing::WriteGameFile("Game.dat", old);
    const ino_t inodeBefore = InodeOf("Game.dat");
    FaultyCalls calls;
    calls.FailEvery(Call::kRename, EXDEV);
    calls.FailOpenOf(".cheatfolio-new", EACCES);
    CollectionFiles files;
    files.Apply(step.kind, step.position, Filled("GAME 0501", 5));
    EXPECT_BYTES(CollectionBytes(step.expected), ReadBytes("Game.dat"));
    EXPECT_EQ(inodeBefore, InodeOf("Game.dat"));
    EXPECT_EQ("", ReadBytes("Deter.pee"));
    EXPECT_FALSE(FileExists("Game.dat.cheatfolio-new"));
  }
}

// Every I/O call of a rewrite fails in turn, or is interrupted, or moves fewer bytes than asked:
// copying inside the kernel, through the buffer, by way of a file beside the collection, and
// copying back in place. A failure ends the program with its code and failure line, no failed
// call is tried again, no half-built file is left beside the collection, and the collection is
// whole: the old one when no rename into its place had happened, else the new one; once the
// last resort has begun to copy back, either the collection or the scratch file holds the new
// one. An interruption (EINTR) or a short transfer is no failure:
// the call is made again, or the rest is moved, and the rewrite ends with the new collection.

constexpr int kCarriesOn = 0;  // as a fault's code: the rewrite goes on and succeeds

struct Fault {
  Call call;
  int error;  // an errno, 0 for a transfer that returns 0, or testing::kShortTransfer
  std::set<int> codes;  // kCarriesOn alone, or the failure codes the rule gives
};

// A call made at places that the failure rule tells apart (reading the collection, writing the
// new one, opening, closing) may give any of their codes.
const Fault kFaults[] = {
    {Call::kPread, EIO, {failure::kReadFault}},
    {Call::kPread, EINTR, {kCarriesOn}},
    {Call::kPread, testing::kShortTransfer, {kCarriesOn}},
    {Call::kPwrite, ENOSPC, {failure::kDiskFull}},
    {Call::kPwrite, EFBIG, {failure::kDiskFull}},
    {Call::kPwrite, EIO, {failure::kWriteFault}},
    {Call::kPwrite, EINTR, {kCarriesOn}},
    {Call::kPwrite, testing::kShortTransfer, {kCarriesOn}},
    {Call::kPwrite, 0, {failure::kDiskFull}},  // nothing written, and no error: a full disk
    {Call::kCloneRange, ENOSPC, {failure::kDiskFull}},
    {Call::kCloneRange, EFBIG, {failure::kDiskFull}},
    {Call::kCloneRange, EIO, {failure::kWriteFault}},
    {Call::kCloneRange, EINTR, {kCarriesOn}},
    {Call::kFsync, ENOSPC, {failure::kDiskFull}},
    {Call::kFsync, EIO, {failure::kWriteFault}},
    {Call::kFsync, EINTR, {kCarriesOn}},
    {Call::kFtruncate, EFBIG, {failure::kDiskFull}},
    {Call::kFtruncate, EIO, {failure::kWriteFault}},
    {Call::kFtruncate, EINTR, {kCarriesOn}},
    {Call::kFallocate, ENOSPC, {failure::kDiskFull}},
    {Call::kFallocate, EFBIG, {failure::kDiskFull}},
    {Call::kFallocate, EIO, {failure::kWriteFault}},
    {Call::kFallocate, EINTR, {kCarriesOn}},
    {Call::kClose, ENOSPC, {failure::kDiskFull}},
    {Call::kClose, EIO, {failure::kGeneralFailure}},
    {Call::kClose, EINTR, {kCarriesOn}},  // the descriptor is closed all the same
    {Call::kRename, ENOSPC, {failure::kDiskFull}},
    {Call::kRename, EIO, {failure::kWriteFault}},
    {Call::kRename, EINTR, {kCarriesOn}},
    {Call::kFchmod, EIO, {failure::kWriteFault}},
    {Call::kFchmod, EINTR, {kCarriesOn}},
    {Call::kFstat, EIO, {failure::kReadFault, failure::kWriteFault, failure::kGeneralFailure}},
    {Call::kFstat, EINTR, {kCarriesOn}},
    {Call::kOpen, ENOSPC, {failure::kDiskFull}},
    {Call::kOpen, EIO, {failure::kWriteFault, failure::kGeneralFailure}},
    {Call::kOpen, EINTR, {kCarriesOn}},
    {Call::kUnlink, EIO, {failure::kGeneralFailure}},
    {Call::kUnlink, EINTR, {kCarriesOn}},
};

struct Operation {
  Kind kind;
  RecordNumber position;
};

class FailedCall : public ::testing::TestWithParam<Way> {};

TEST_P(FailedCall, LeavesTheCollectionWhole) {
  const Way way = GetParam();
  const auto old = ManyGames(250);  // more names than one read brings in, more bytes than the buffer
  const std::string oldBytes = CollectionBytes(old);
  ScratchFolder folder;
  for (const Operation operation :
       {Operation{Kind::kInsert, 0}, {Kind::kRemove, 100}, {Kind::kReplace, 100}, {Kind::kEditInPlace, 100}}) {
    const bool inPlace = operation.kind == Kind::kEditInPlace;
    const GameRecord record = inPlace ? testing::KeepingItsPlace(old, operation.position) : Filled("GAME 0301", 5);
    const std::string newBytes = CollectionBytes(testing::Rewritten(operation.kind, old, operation.position, record));
    // What the scratch file holds for a marked copy to be finished from.
    const std::string copied = inPlace ? CollectionBytes({record}) : newBytes;
    for (const Fault& fault : kFaults) {
      const bool carriesOn = fault.codes.contains(kCarriesOn);
      const bool copyBackOnly = fault.call == Call::kFtruncate || fault.call == Call::kFallocate;
      if (copyBackOnly && way != Way::kCopyBack) continue;
      if (fault.call == Call::kCloneRange && way == Way::kBufferCopy) continue;
      for (int nth = 1;; ++nth) {
        const char* outcome = fault.error > 0    ? ::strerrorname_np(fault.error)
                              : fault.error == 0 ? "0"
                                                 : "a short transfer";
        SCOPED_TRACE(::testing::Message() << testing::KindName(operation.kind) << ": "
                                          << testing::CallName(fault.call) << " number " << nth << " gives " << outcome);
        // New files each time: a mark left on the old one by a failed copy would be finished.
        std::filesystem::remove("Game.dat");
        WriteBytes("Game.dat", oldBytes);
        WriteBytes("Deter.pee", "");
        testing::Ending ending;
        bool renamed = false;
        bool marked = false;
        int callsMade = 0;
        bool struck = false;
        {
          FaultyCalls calls;
          PlanWay(calls, way);
          calls.FailNth(fault.call, nth, fault.error);
          CollectionFiles files;
          ending = testing::EndingOf([&] { files.Apply(operation.kind, operation.position, record); });
          renamed = calls.Succeeded(Call::kRename) > 0;
          // The only attribute set here is the mark of a copy back in place.
          marked = calls.Succeeded(Call::kFsetxattr) > 0;
          callsMade = calls.Count(fault.call);
          struck = calls.Struck();
        }
        if (!struck) {
          EXPECT_EQ(0, ending.code) << ending.line;
          EXPECT_BYTES(newBytes, ReadBytes("Game.dat"));
          // A removal may share every block in front of it, reading no name, writing no record;
          // an insert moves every byte behind the new record by a record, which is no whole
          // number of pages, so it shares nothing; an edit in place writes one record
          // into the scratch file and then over its own bytes, and renames, copies, claims room
          // and sets modes nowhere.
          const bool mayBeAbsent =
              (operation.kind == Kind::kRemove && way != Way::kBufferCopy &&
               (fault.call == Call::kPread || fault.call == Call::kPwrite)) ||
              (operation.kind == Kind::kInsert && fault.call == Call::kCloneRange) ||
              (inPlace && (fault.call == Call::kRename || fault.call == Call::kCloneRange ||
                           fault.call == Call::kFallocate || fault.call == Call::kFchmod));
          if (!mayBeAbsent) {
            EXPECT_GT(nth, 1) << "the rewrite never made this call";
          }
          if (fault.call == Call::kFsync) {
            EXPECT_GE(nth - 1, 2) << "the new file and its folder are flushed";
          }
          break;
        }
        EXPECT_FALSE(FileExists("Game.dat.cheatfolio-new"));
        if (carriesOn) {
          EXPECT_EQ(0, ending.code) << ending.line;
          EXPECT_BYTES(newBytes, ReadBytes("Game.dat"));
          if (fault.call != Call::kClose) {
            EXPECT_GT(callsMade, nth) << "the call was not made again, nor the rest moved";
          }
        } else {
          EXPECT_TRUE(fault.codes.contains(ending.code)) << "code " << ending.code;
          EXPECT_TRUE(testing::IsFailureLine(ending.line, ending.code));
          if (fault.call != Call::kClose && fault.call != Call::kUnlink) {
            EXPECT_EQ(nth, callsMade) << "a failed call was made again";
          }
          if (marked) {
            EXPECT_TRUE(ReadBytes("Game.dat") == newBytes || ReadBytes("Deter.pee") == copied)
                << "the collection is not whole, and the scratch file does not hold the change";
          } else {
            EXPECT_BYTES(renamed ? newBytes : oldBytes, ReadBytes("Game.dat"));
            // The copy that was never used takes no room.
            if (!renamed) {
              EXPECT_EQ(0u, ReadBytes("Deter.pee").size()) << "the unused copy still takes room";
            }
          }
          // The next run finishes what was marked, empties its scratch file, and leaves nothing
          // behind.
          {
            CollectionFiles next;
            next.Open();
            CreateRecordFile(next.scratchFile);
          }
          EXPECT_BYTES(renamed || marked ? newBytes : oldBytes, ReadBytes("Game.dat"));
          EXPECT_EQ(0u, ReadBytes("Deter.pee").size());
          std::set<std::string> left = testing::NamesHere();
          left.erase("Deter.pee");  // it may be gone with a failed rename: start-up makes it
          EXPECT_EQ(std::set<std::string>{"Game.dat"}, left);
        }
        if (nth > 60) {
          ADD_FAILURE() << "more calls than a rewrite makes";
          break;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rewrite, FailedCall,
                         ::testing::Values(Way::kSharedBlocks, Way::kBufferCopy, Way::kThroughNeighbour, Way::kCopyBack),
                         testing::WayTestName);

// A child rewrites a collection of a few thousand records to and fro until it is killed at a
// random moment: whatever the moment, "Game.dat" is the whole old or the whole new collection.
TEST(Rewrite, KilledAtAnyMomentLeavesAWholeCollection) {
  ScratchFolder folder;
  constexpr int kRecords = 2000;
  constexpr int kKills = 30;
  const auto games = ManyGames(kRecords);
  const GameRecord record = Filled("GAME 2001", 5);  // goes in at 1001
  std::vector<GameRecord> grown = games;
  grown.insert(grown.begin() + 1001, record);
  const std::string smaller = CollectionBytes(games);
  const std::string larger = CollectionBytes(grown);
  WriteBytes("Game.dat", smaller);
  WriteBytes("Deter.pee", "");
  // A fixed seed, so that a run can be repeated; CHEATFOLIO_KILL_SEED gives another.
  const char* given = std::getenv("CHEATFOLIO_KILL_SEED");
  const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 20261225u;
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " (CHEATFOLIO_KILL_SEED)");
  std::mt19937 random(seed);
  // Microseconds: from before the child's first rewrite to well into its third or fourth.
  std::uniform_int_distribution<int> pause(0, 30000);
  int seenSmaller = 0;
  int seenLarger = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(20);  // never outlives a parent that failed to kill it
      try {
        CollectionFiles files;
        files.Open();
        for (;;) {
          OpenRecordFile(files.gameFile);
          const bool smallerNow = RecordCount(files.gameFile) == kRecords;
          files.Apply(smallerNow ? Kind::kInsert : Kind::kRemove, 1001, record);
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    ::usleep(static_cast<useconds_t>(pause(random)));
    ASSERT_EQ(0, ::kill(child, SIGKILL));
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself";
    const std::string now = ReadBytes("Game.dat");
    ASSERT_TRUE(now == smaller || now == larger) << "after kill " << kill << ": " << now.size() << " bytes";
    (now == smaller ? seenSmaller : seenLarger)++;
  }
  ::testing::Test::RecordProperty("smaller", seenSmaller);
  ::testing::Test::RecordProperty("larger", seenLarger);
}

}  // namespace
}  // namespace cheatfolio
