// Replacing the whole collection with the records of a source.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "db/failure_codes.h"
#include "db/file_names.h"
#include "collection/collection.h"
#include "support/fixtures.h"

namespace cheatfolio {
namespace {

using testing::CollectionBytes;
using testing::FailureCode;
using testing::FileExists;
using testing::NamedGames;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;
using testing::WriteGameFile;

struct Files {
  Files() { collection.Open(kGameFileName, ".", Collection::Use::kChange); }
  void Replace(const RecordSource& next) { collection.ReplaceAllGames(next); }
  Collection collection;
};

RecordSource SourceOf(const std::vector<GameRecord>& records) {
  auto next = std::make_shared<std::size_t>(0);
  return [&records, next](GameRecord& record) {
    if (*next == records.size()) return false;
    record = records[(*next)++];
    return true;
  };
}

TEST(ReplaceCollection, WritesExactlyTheRecordsGiven) {
  ScratchFolder folder;
  // More records than one batch, bytes behind the lengths included, in the order given.
  std::vector<GameRecord> records = testing::NumberedGames(500);
  std::swap(records[0], records[499]);
  records[7].Company.Assign("long company name");
  records[7].Company.Assign("x");
  // A damaged collection (a partial record at its end) is replaced like any other.
  WriteBytes(kGameFileName, CollectionBytes(NamedGames({"OLD"})) + "partial");
  ::chmod(kGameFileName, 0640);
  Files files;
  files.Replace(SourceOf(records));
  EXPECT_TRUE(ReadBytes(kGameFileName) == CollectionBytes(records));
  struct stat info {};
  ASSERT_EQ(::stat(kGameFileName, &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_FALSE(files.collection.GameFile().IsOpen());
  EXPECT_FALSE(files.collection.ScratchFile().IsOpen());
  EXPECT_EQ(ReadBytes(kScratchFileName), "");

  files.Replace(SourceOf({}));
  EXPECT_EQ(ReadBytes(kGameFileName), "");
}

// The source may read the old collection while the new one is built: it stays in place until
// the new one is complete.
TEST(ReplaceCollection, TheSourceCanStreamTheOldCollection) {
  ScratchFolder folder;
  const std::vector<GameRecord> old = NamedGames({"A", "B", "C"});
  WriteGameFile(kGameFileName, old);
  RecordFile reader;
  BindFile(reader, kGameFileName);
  OpenRecordFile(reader);
  Files files;
  files.Replace([&](GameRecord& record) {
    if (AtEndOfFile(reader)) return false;
    ReadRecord(reader, record);
    record.Systems.Assign("copied");
    return true;
  });
  std::vector<GameRecord> expected = old;
  for (GameRecord& record : expected) record.Systems.Assign("copied");
  EXPECT_TRUE(ReadBytes(kGameFileName) == CollectionBytes(expected));
}

TEST(ReplaceCollection, AFailingSourceLeavesTheCollection) {
  ScratchFolder folder;
  const std::string old = CollectionBytes(NamedGames({"A", "B"}));
  WriteBytes(kGameFileName, old);
  const std::vector<GameRecord> records = testing::NumberedGames(300);
  std::size_t given = 0;
  Files files;
  EXPECT_EQ(FailureCode([&] {
              files.Replace([&](GameRecord& record) {
                if (given == 290) StopOnFileError(failure::kDamagedFile, "source.dat", FileOp::kRead);
                record = records[given++];
                return true;
              });
            }),
            failure::kDamagedFile);
  EXPECT_TRUE(ReadBytes(kGameFileName) == old);

  // A missing collection is not created.
  ::unlink(kGameFileName);
  EXPECT_EQ(FailureCode([&] { files.Replace(SourceOf(records)); }),
            failure::kFileNotFound);
  EXPECT_FALSE(FileExists(kGameFileName));
}

}  // namespace
}  // namespace cheatfolio
