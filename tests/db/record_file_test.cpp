/*
 * Checks RecordFile against real files in a scratch folder: which code each failing operation ends
 * with, where reads and writes land, and when the end of the file is reached. A test binds a name
 * to a RecordFile, opens or creates it, then moves through it by record number, starting from
 * zero. Results are often checked by reading the bytes back by name while the RecordFile is still
 * open, so a write that stayed in memory would show. The closing tests cover the failure line and
 * the table that turns an OS error into a code.
 */
#include "db/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "db/failure.h"
#include "db/failure_codes.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"

namespace cheatfolio {
namespace {

using testing::FileExists;
using testing::NamedGames;
using testing::FailureCode;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;
using testing::WriteGameFile;

// Each row runs one operation sequence and names the code it must end with, 0 meaning that nothing
// failed. A missing file gives 2, a missing folder on the way to it 3, a folder in the file's
// place 5, a read without a whole record left 100, and use before opening 103.
TEST(RecordFile, FailureCodes) {
  ScratchFolder folder;
  WriteGameFile("three.dat", NamedGames({"A", "B", "C"}));
  // Three whole records and 100 bytes of a fourth, fewer than a record takes.
  WriteBytes("partial.dat", ReadBytes("three.dat") + std::string(100, 'x'));
  ::mkdir("sub", 0755);
  GameRecord buffer{};
  struct Case {
    const char* what;
    std::function<void(RecordFile&)> operation;
    int code;
  };
  const Case cases[] = {
      {"open a missing file", [](RecordFile& f) { BindFile(f, "missing.dat"); OpenRecordFile(f); }, 2},
      {"open in a missing folder", [](RecordFile& f) { BindFile(f, "nowhere/x.dat"); OpenRecordFile(f); }, 3},
      {"create in a missing folder", [](RecordFile& f) { BindFile(f, "nowhere/x.dat"); CreateRecordFile(f); }, 3},
      {"create over a folder", [](RecordFile& f) { BindFile(f, "sub"); CreateRecordFile(f); }, 5},
      {"erase a missing file", [](RecordFile& f) { BindFile(f, "missing.dat"); EraseRecordFile(f); }, 2},
      {"read past the end", [&](RecordFile& f) { BindFile(f, "three.dat"); OpenRecordFile(f); SeekRecord(f, 3); ReadRecord(f, buffer); }, 100},
      {"read a trailing partial record", [&](RecordFile& f) {
         // Reads 1 to 3 succeed; the fourth finds only the 100 stray bytes and must fail rather
         // than hand back a half-filled record.
         BindFile(f, "partial.dat"); OpenRecordFile(f);
         for (int i = 0; i < 4; ++i) ReadRecord(f, buffer);
       }, 100},
      {"read a closed file", [&](RecordFile& f) { BindFile(f, "three.dat"); ReadRecord(f, buffer); }, 103},
      {"write a closed file", [&](RecordFile& f) { BindFile(f, "three.dat"); WriteRecord(f, buffer); }, 103},
      {"seek a closed file", [](RecordFile& f) { BindFile(f, "three.dat"); SeekRecord(f, 0); }, 103},
      {"count a closed file", [](RecordFile& f) { BindFile(f, "three.dat"); RecordCount(f); }, 103},
      {"close a closed file", [](RecordFile& f) { BindFile(f, "three.dat"); CloseRecordFile(f); }, 103},
      {"three whole reads of the partial file", [&](RecordFile& f) {
         // Stops one read short of the case above, which shows that its 100 comes from the fourth
         // read and not from opening a file of uneven length.
         BindFile(f, "partial.dat"); OpenRecordFile(f);
         for (int i = 0; i < 3; ++i) ReadRecord(f, buffer);
       }, 0},
  };
  for (const Case& c : cases) {
    // A new RecordFile for each case: one left open by an earlier case would spoil the cases that
    // expect a closed file.
    RecordFile file;
    EXPECT_EQ(c.code, FailureCode([&] { c.operation(file); })) << c.what;
  }
}

TEST(RecordFile, ReadOnlyFileRefusesReadingAndWriting) {
  ScratchFolder folder;
  ::chmod(folder.Path().c_str(), 0777);
  WriteGameFile("Game.dat", NamedGames({"A"}));
  ::chmod("Game.dat", 0444);
  // Root passes over permission bits, so the open has to run without privileges to be refused.
  // Mode 0444 would allow reading alone; the refusal comes from OpenRecordFile asking for writing
  // too.
  const int code = testing::RunUnprivileged([] {
    RecordFile file;
    BindFile(file, "Game.dat");
    return FailureCode([&] { OpenRecordFile(file); });
  });
  EXPECT_EQ(5, code);
}

// The count rounds down to whole records, but the end is judged by bytes: after record 3 of 3
// there are still 100 left. A loop that reads until the end therefore tries a fourth read and
// fails with 100, instead of passing over the damage in silence.
TEST(RecordFile, TrailingPartialRecordIsNotAtTheEnd) {
  ScratchFolder folder;
  WriteGameFile("Game.dat", NamedGames({"A", "B", "C"}));
  WriteBytes("Game.dat", ReadBytes("Game.dat") + std::string(100, 'x'));
  RecordFile file;
  BindFile(file, "Game.dat");
  OpenRecordFile(file);
  EXPECT_EQ(3, RecordCount(file));
  GameRecord buffer{};
  for (int i = 0; i < 3; ++i) ReadRecord(file, buffer);
  EXPECT_EQ("C", buffer.Name.Text());
  EXPECT_FALSE(AtEndOfFile(file));
}

// A loop that reads until the end must run zero times on an empty collection, so the end has to
// show before any read.
TEST(RecordFile, EmptyFileIsAtItsEndAtOnce) {
  ScratchFolder folder;
  WriteBytes("Game.dat", "");
  RecordFile file;
  BindFile(file, "Game.dat");
  OpenRecordFile(file);
  EXPECT_EQ(0, RecordCount(file));
  EXPECT_TRUE(AtEndOfFile(file));
}

TEST(RecordFile, ReopeningStartsAgainAtRecordZero) {
  ScratchFolder folder;
  WriteGameFile("Game.dat", NamedGames({"A", "B", "C", "D", "E", "F", "G"}));
  RecordFile file;
  BindFile(file, "Game.dat");
  OpenRecordFile(file);
  SeekRecord(file, 5);
  EXPECT_EQ(5, RecordPosition(file));
  OpenRecordFile(file);
  EXPECT_EQ(0, RecordPosition(file));
  GameRecord buffer{};
  ReadRecord(file, buffer);
  EXPECT_EQ("A", buffer.Name.Text());
  // Seeking to the count, here 7 with the last record at 6, is allowed and is the place where a
  // new record is appended.
  SeekRecord(file, RecordCount(file));
  EXPECT_TRUE(AtEndOfFile(file));
}

TEST(RecordFile, WritesGoToTheFileAtOnceAndCreateTruncates) {
  ScratchFolder folder;
  WriteBytes("Deter.pee", "left over from an earlier run");
  RecordFile file;
  BindFile(file, "Deter.pee");
  CreateRecordFile(file);
  EXPECT_EQ("", ReadBytes("Deter.pee"));
  GameRecord record = testing::MakeGame({"PAC", "Co", "Maze", "Arcade", {"UP UP"}, {}});
  record.Codes.Line(2).Assign("behind");
  record.Codes.Line(2).length = 0;  // bytes behind a length are data too
  WriteRecord(file, record);
  const std::string bytes = ReadBytes("Deter.pee");
  // Stops the test on a wrong size, since the comparison below would otherwise read past the end
  // of a shorter string.
  ASSERT_EQ(kRecordSize, bytes.size());
  EXPECT_EQ(0, std::memcmp(bytes.data(), &record, kRecordSize));
  EXPECT_EQ(1, RecordPosition(file));
}

TEST(RecordFile, ReadsSeeEveryEarlierWrite) {
  ScratchFolder folder;
  WriteGameFile("Game.dat", NamedGames({"A", "B", "C"}));
  RecordFile file;
  BindFile(file, "Game.dat");
  OpenRecordFile(file);
  GameRecord buffer{};
  ReadRecord(file, buffer);  // brings the following records in too
  // Record 1 may already sit in the read buffer with its old content, so the write has to replace
  // or drop what was read ahead, or the later read would still give "B".
  SeekRecord(file, 1);
  const GameRecord replacement = testing::MakeGame({"BETA", "", "", "", {}, {}});
  WriteRecord(file, replacement);
  SeekRecord(file, 3);
  WriteRecord(file, replacement);  // extends the file by one record
  EXPECT_EQ(4, RecordCount(file));
  // Reads on from 1: the replacement, the untouched "C", then the appended record 3. The position
  // is then 4, equal to the count, hence the end.
  SeekRecord(file, 1);
  ReadRecord(file, buffer);
  EXPECT_EQ("BETA", buffer.Name.Text());
  ReadRecord(file, buffer);
  EXPECT_EQ("C", buffer.Name.Text());
  ReadRecord(file, buffer);
  EXPECT_EQ("BETA", buffer.Name.Text());
  EXPECT_TRUE(AtEndOfFile(file));
  // What was written is on disk at once.
  EXPECT_EQ(4 * kRecordSize, ReadBytes("Game.dat").size());
}

// Removing a name does not need the file closed first on a POSIX system; the open descriptor keeps
// working without it.
TEST(RecordFile, EraseSucceedsWhileTheFileIsOpen) {
  ScratchFolder folder;
  RecordFile file;
  BindFile(file, "Deter.pee");
  CreateRecordFile(file);
  EraseRecordFile(file);
  EXPECT_FALSE(FileExists("Deter.pee"));
}

TEST(RecordFile, OpensACollectionNamedInAnotherCase) {
  ScratchFolder folder;
  WriteGameFile("GAME.DAT", NamedGames({"DOOM"}));
  RecordFile file;
  BindFile(file, "Game.dat");
  OpenRecordFile(file);
  EXPECT_EQ(1, RecordCount(file));
}

// Creating must reuse the name found in the other case. Otherwise the folder would hold both
// "GAME.DAT" and "Game.dat", and it would be unclear which one is the collection.
TEST(RecordFile, CreatesOverACollectionNamedInAnotherCase) {
  ScratchFolder folder;
  WriteGameFile("GAME.DAT", NamedGames({"DOOM", "QUAKE"}));
  RecordFile file;
  BindFile(file, "Game.dat");
  CreateRecordFile(file);
  WriteRecord(file, NamedGames({"TETRIS"})[0]);
  CloseRecordFile(file);
  EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()));
  const auto games = testing::ReadGameFile("GAME.DAT");
  ASSERT_EQ(1u, games.size());
  EXPECT_EQ("TETRIS", games[0].Name.Text());
}

// Opening or creating an open file closes it first; a close can report that data written
// before did not reach the disk, and that must end the program rather than pass unseen.
TEST(RecordFile, ReopeningReportsAFailedClose) {
  const std::function<void(RecordFile&)> reopens[] = {
      [](RecordFile& f) { OpenRecordFile(f); },
      [](RecordFile& f) { CreateRecordFile(f); },
  };
  for (const auto& reopen : reopens) {
    ScratchFolder folder;
    testing::FaultyCalls calls;
    RecordFile file;
    BindFile(file, "Deter.pee");
    CreateRecordFile(file);
    WriteRecord(file, NamedGames({"A"})[0]);
    // Set only after the record is written, so the failure meets the close that the reopening
    // makes.
    calls.FailNth(testing::Call::kClose, 1, ENOSPC);
    try {
      reopen(file);
      ADD_FAILURE() << "the failed close went unseen";
    } catch (const FileFailure& failure) {
      EXPECT_EQ(failure::kDiskFull, failure.Code());
      EXPECT_EQ(FileOp::kClose, failure.Op());
    }
    // The file counts as closed even though the close failed: Linux has released the descriptor by
    // then, and closing that number again could hit another file.
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST(RecordFile, CountsBeyondSixteenBitsWithoutOverflow) {
  ScratchFolder folder;
  // A sparse file of 40000 records: only the length matters to the count and the position.
  constexpr RecordNumber kRecords = 40000;
  WriteBytes("Game.dat", "");
  ASSERT_EQ(0, ::truncate("Game.dat", static_cast<off_t>(kRecords * static_cast<RecordNumber>(kRecordSize))));
  RecordFile file;
  BindFile(file, "Game.dat");
  OpenRecordFile(file);
  EXPECT_EQ(kRecords, RecordCount(file));
  // 40000 is above 32767, the largest signed 16-bit number. Reading record 39999 from the hole
  // moves the position to 40000, which is the count and so the end.
  SeekRecord(file, kRecords - 1);
  EXPECT_EQ(kRecords - 1, RecordPosition(file));
  GameRecord buffer{};
  ReadRecord(file, buffer);
  EXPECT_TRUE(AtEndOfFile(file));
}

TEST(Failure, LineAndLocation) {
  try {
    StopOnFileError(2, "Game.dat", FileOp::kOpen);
    FAIL() << "no failure";
  } catch (const FileFailure& failure) {
    const std::string line = FailureLine(failure);
    EXPECT_EQ("Runtime error 002 at ", line.substr(0, 21));
    // 21 characters of opening, four of location, a colon, four more and a full stop make 31. The
    // location itself is left unchecked; the size is asserted first because the indexes below rely
    // on it.
    ASSERT_EQ(31u, line.size());
    EXPECT_EQ(':', line[25]);
    EXPECT_EQ('.', line[30]);
  }
}

TEST(Failure, OsErrorTable) {
  struct Case {
    int osError;
    FileOp op;
    bool device;
    int code;
  };
  // One OS error can give different codes: ENOENT is 2 on opening but 3 on creating, where only
  // the folder can be missing, and ENOSPC is 101 for a file but 159 for a device. The last row
  // shows an error without an entry of its own passing through unchanged.
  const Case cases[] = {
      {ENOENT, FileOp::kOpen, false, 2},   {ENOENT, FileOp::kCreate, false, 3},
      {ENOTDIR, FileOp::kOpen, false, 3},  {EMFILE, FileOp::kOpen, false, 4},
      {EACCES, FileOp::kCreate, false, 5}, {EROFS, FileOp::kCreate, false, 150},
      {ENOSPC, FileOp::kWrite, false, 101}, {ENOSPC, FileOp::kWrite, true, 159},
      {EIO, FileOp::kWrite, true, 160},     {EIO, FileOp::kRead, false, 161},
      {ENXIO, FileOp::kOpen, true, 152},    {EBUSY, FileOp::kOpen, true, 162},
      {EBADF, FileOp::kRead, false, 103},   {EINVAL, FileOp::kWrite, false, EINVAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, FailureCodeFor(c.osError, c.op, c.device, "x")) << c.osError;
  }
}

}  // namespace
}  // namespace cheatfolio
