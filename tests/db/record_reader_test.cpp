#include "db/record_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "db/failure_codes.h"
#include "db/record_file.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"

namespace cheatfolio {
namespace {

using testing::Call;
using testing::CollectionBytes;
using testing::FailureCode;
using testing::NamedGames;
using testing::ScratchFolder;
using testing::WriteBytes;

// How a row's reader is made: by the file's name (with either answer to a missing file), over a
// descriptor open elsewhere, or over an open record file.
enum class Made { kByName, kByNameMissingIsEmpty, kOverDescriptor, kOverRecordFile };
// What a row does with it: a pass in file order, one record at a time or a batch at a time; a
// record by its number, where it lies or copied; the refusal of a partial record.
enum class Does { kPass, kPassInBatches, kAt, kCopyAt, kRequireWholeRecords };

struct Fault {
  int nth;    // of the reads (pread), from 1
  int error;  // as FaultyCalls::FailNth takes it: 0 reads nothing, kShortTransfer half
};

struct Row {
  const char* what;
  std::optional<std::string> bytes;  // none: no file
  Made made;
  Does does;
  RecordNumber number;  // for kAt and kCopyAt
  std::optional<Fault> fault;
  std::vector<std::size_t> records;  // of the five games, in the order given
  int failure;                       // 0: none
  int reads;                         // preads made
};

const std::vector<GameRecord> kGames = NamedGames({"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"});
// Three records a batch, so that five records take two batches.
constexpr std::size_t kBatch = 3;

std::string Games(std::size_t count) {
  return CollectionBytes(std::vector<GameRecord>(kGames.begin(), kGames.begin() + static_cast<long>(count)));
}

// The records the row's reader gives, in order, until it ends or fails.
void ReadAsTheRowSays(const Row& row, std::vector<GameRecord>& given) {
  const auto take = [&](const GameRecord& record) { given.push_back(record); };
  const auto use = [&](RecordReader& reader) {
    switch (row.does) {
      case Does::kPass:
        while (const GameRecord* record = reader.NextInPlace()) take(*record);
        break;
      case Does::kPassInBatches:
        while (!reader.AtEnd()) {
          for (const GameRecord& record : reader.NextBatch()) take(record);
        }
        break;
      case Does::kAt:
        take(reader.At(row.number));
        break;
      case Does::kCopyAt: {
        GameRecord record;
        reader.CopyAt(row.number, record);
        take(record);
        break;
      }
      case Does::kRequireWholeRecords:
        reader.RequireWholeRecords();
        while (const GameRecord* record = reader.NextInPlace()) take(*record);
        break;
    }
  };
  switch (row.made) {
    case Made::kByName:
    case Made::kByNameMissingIsEmpty: {
      RecordReader reader("Game.dat", row.made == Made::kByName ? RecordReader::Missing::kFails
                                                                : RecordReader::Missing::kIsEmpty);
      use(reader);
      break;
    }
    case Made::kOverDescriptor: {
      const int fd = ::open("Game.dat", O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      struct stat info {};
      ASSERT_EQ(0, ::fstat(fd, &info));
      RecordReader reader(fd, info.st_size, "Game.dat", kBatch);
      use(reader);
      ::close(fd);
      break;
    }
    case Made::kOverRecordFile: {
      RecordFile file;
      BindFile(file, "Game.dat");
      OpenRecordFile(file);
      RecordReader reader(file, kBatch);
      use(reader);
      break;
    }
  }
}

TEST(RecordReader, EndOfFileAndDamage) {
  constexpr int kRead = failure::kDamagedFile;
  const std::string partial = Games(2) + std::string(100, 'x');
  // A name whose length byte says more than the field holds: given as it stands.
  std::string longName = Games(1);
  longName[0] = static_cast<char>(200);
  const Row rows[] = {
      {"an empty file", "", Made::kOverDescriptor, Does::kPass, 0, {}, {}, 0, 0},
      {"an empty file, its first record", "", Made::kOverDescriptor, Does::kAt, 0, {}, {}, kRead, 0},
      {"a missing file", std::nullopt, Made::kByName, Does::kPass, 0, {}, {}, failure::kFileNotFound, 0},
      {"a missing file that reads as empty", std::nullopt, Made::kByNameMissingIsEmpty, Does::kPass, 0, {}, {}, 0, 0},
      {"whole records", Games(3), Made::kByName, Does::kPass, 0, {}, {0, 1, 2}, 0, 1},
      {"whole records in batches", Games(5), Made::kOverDescriptor, Does::kPassInBatches, 0, {}, {0, 1, 2, 3, 4}, 0, 2},
      {"a partial last record, left out", partial, Made::kOverDescriptor, Does::kPass, 0, {}, {0, 1}, 0, 1},
      {"a partial last record, refused", partial, Made::kByName, Does::kRequireWholeRecords, 0, {}, {}, kRead, 0},
      {"a partial last record, by its number", partial, Made::kOverRecordFile, Does::kAt, 2, {}, {}, kRead, 0},
      {"a short read", Games(5), Made::kOverDescriptor, Does::kPass, 0, Fault{1, testing::kShortTransfer},
       {0, 1, 2, 3, 4}, 0, 3},
      {"a read that ends early", Games(5), Made::kOverDescriptor, Does::kPass, 0, Fault{2, 0}, {0, 1, 2}, kRead, 2},
      {"a read error", Games(5), Made::kOverDescriptor, Does::kPass, 0, Fault{2, EIO}, {0, 1, 2}, failure::kReadFault,
       2},
      {"the last byte of a batch, a partial record behind it", Games(3) + "xyz", Made::kOverDescriptor, Does::kPass, 0,
       {}, {0, 1, 2}, 0, 1},
      {"a record numbered at the end", Games(5), Made::kOverRecordFile, Does::kAt, 5, {}, {}, kRead, 0},
      {"the last record by its number", Games(5), Made::kOverRecordFile, Does::kAt, 4, {}, {4}, 0, 1},
      {"a record copied out by its number", Games(5), Made::kOverDescriptor, Does::kCopyAt, 3, {}, {3}, 0, 1},
      {"a record copied out at the end", Games(5), Made::kOverDescriptor, Does::kCopyAt, 5, {}, {}, kRead, 0},
      {"a length byte above the field", longName, Made::kByName, Does::kPass, 0, {}, {0}, 0, 1},
  };
  for (const Row& row : rows) {
    ScratchFolder folder;
    if (row.bytes) WriteBytes("Game.dat", *row.bytes);
    std::vector<GameRecord> given;
    int failure = 0;
    int reads = 0;
    {
      testing::FaultyCalls calls;
      if (row.fault) calls.FailNth(Call::kPread, row.fault->nth, row.fault->error);
      failure = FailureCode([&] { ReadAsTheRowSays(row, given); });
      reads = calls.Count(Call::kPread);
    }
    EXPECT_EQ(row.failure, failure) << row.what;
    EXPECT_EQ(row.reads, reads) << row.what;
    ASSERT_EQ(row.records.size(), given.size()) << row.what;
    for (std::size_t i = 0; i < given.size(); ++i) {
      const std::string expected = row.bytes->substr(row.records[i] * kRecordSize, kRecordSize);
      EXPECT_EQ(0, std::memcmp(expected.data(), &given[i], kRecordSize)) << row.what << ", record " << i;
    }
  }
}

}  // namespace
}  // namespace cheatfolio
