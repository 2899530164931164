// Rewrites on a disk that really fills up. A file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored)
// makes the kernel refuse to grow any file past it with EFBIG, as a full disk refuses with
// ENOSPC; it needs no privilege. Where mounting is allowed, a small tmpfs is filled for real.
// Each time the rewrite ends with the disk-full code and the collection is unchanged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "db/failure_codes.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"
#include "support/fork_server.h"
#include "support/rewrite_checks.h"

namespace cheatfolio {
namespace {

using testing::CollectionFiles;
using testing::FaultyCalls;
using testing::Kind;
using testing::Way;

constexpr int kRecords = 300;  // more than the copy buffer holds
constexpr off_t kRecordBytes = static_cast<off_t>(kRecordSize);

struct Operation {
  Kind kind;
  RecordNumber position;
};
constexpr Operation kOperations[] = {{Kind::kInsert, 0}, {Kind::kRemove, 100}, {Kind::kReplace, 100}, {Kind::kWhole, 0}};
constexpr Way kWays[] = {Way::kSharedBlocks, Way::kBufferCopy};

// The rewrite on a file system that shares blocks, or on one that cannot, so that the buffer
// copies everything.
int RewriteCode(Operation operation, const GameRecord& record, Way way) {
  FaultyCalls calls;
  testing::PlanWay(calls, way);
  CollectionFiles files;
  return testing::FailureCode([&] { files.Apply(operation.kind, operation.position, record); });
}

TEST(FullDisk, AFileSizeLimitAtAndJustPastEachRecordBoundary) {
  const auto old = testing::ManyGames(kRecords);
  const GameRecord record = testing::Filled("GAME 0301", 5);
  const std::string oldBytes = testing::CollectionBytes(old);
  for (const Operation operation : kOperations) {
    const std::string newBytes = testing::CollectionBytes(testing::Rewritten(operation.kind, old, operation.position, record));
    const off_t newRecords = static_cast<off_t>(newBytes.size()) / kRecordBytes;
    for (const Way way : kWays) {
      testing::ScratchFolder folder;
      testing::ForkServer children([&](int limit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return 120;
        return RewriteCode(operation, record, way);
      });
      std::vector<off_t> limits;
      for (const off_t records : {off_t{0}, off_t{1}, newRecords / 2, newRecords - 1}) {
        limits.push_back(records * kRecordBytes);
        limits.push_back(records * kRecordBytes + 1);
      }
      limits.push_back(newRecords * kRecordBytes - 1);
      limits.push_back(newRecords * kRecordBytes);  // just enough
      for (const off_t limit : limits) {
        SCOPED_TRACE(::testing::Message() << testing::KindName(operation.kind) << ", " << testing::WayName(way)
                                          << ", files of at most " << limit << " bytes");
        testing::WriteBytes("Game.dat", oldBytes);
        testing::WriteBytes("Deter.pee", "");
        const int status = children.Run(static_cast<int>(limit));
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        if (limit < static_cast<off_t>(newBytes.size())) {
          EXPECT_EQ(failure::kDiskFull, WEXITSTATUS(status));
          EXPECT_BYTES(oldBytes, testing::ReadBytes("Game.dat"));
        } else {
          EXPECT_EQ(0, WEXITSTATUS(status));
          EXPECT_BYTES(newBytes, testing::ReadBytes("Game.dat"));
        }
      }
    }
  }
}

// A tmpfs of `bytes` and at most `files` files and folders (its own root among them; 0 for no
// limit), mounted at `path` for the life of the object.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, off_t bytes, int files = 0) : path_(path) {
    std::filesystem::create_directory(path);
    std::string options = "size=" + std::to_string(bytes);
    if (files > 0) options += ",nr_inodes=" + std::to_string(files);
    if (::mount("cheatfolio-test", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      refusal_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Refusal() const { return refusal_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string refusal_;
};

// Works in `path` for the life of the object.
class WorkIn {
 public:
  explicit WorkIn(const std::string& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkIn() { std::filesystem::current_path(previous_); }
  WorkIn(const WorkIn&) = delete;
  WorkIn& operator=(const WorkIn&) = delete;

 private:
  std::filesystem::path previous_;
};

// The disk holds the old collection and half the new one: the scratch file cannot be completed.
// With room for both the same rewrite succeeds, so the refusal is the disk's and no other.
TEST(FullDisk, ASmallFileSystemFillsUp) {
  const auto old = testing::ManyGames(kRecords);
  const GameRecord record = testing::Filled("GAME 0301", 5);
  const std::string oldBytes = testing::CollectionBytes(old);
  constexpr off_t kPage = 4096;
  const auto pages = [&](std::size_t bytes) { return (static_cast<off_t>(bytes) + kPage - 1) / kPage * kPage; };
  testing::ScratchFolder folder;
  for (const Operation operation : kOperations) {
    const std::string newBytes = testing::CollectionBytes(testing::Rewritten(operation.kind, old, operation.position, record));
    for (const Way way : kWays) {
      for (const bool roomForBoth : {false, true}) {
        SCOPED_TRACE(::testing::Message() << testing::KindName(operation.kind) << ", " << testing::WayName(way)
                                          << (roomForBoth ? ", room for both" : ", room for one and a half"));
        const off_t room = roomForBoth ? pages(newBytes.size()) + 2 * kPage : pages(newBytes.size() / 2);
        const off_t size = pages(oldBytes.size()) + room;
        SmallDisk disk("small", size);
        if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.Refusal() << ")";
        WorkIn in("small");
        testing::WriteBytes("Game.dat", oldBytes);
        testing::WriteBytes("Deter.pee", "");
        ASSERT_EQ(oldBytes.size(), testing::ReadBytes("Game.dat").size()) << "no room for the old collection";
        const int code = RewriteCode(operation, record, way);
        if (roomForBoth) {
          EXPECT_EQ(0, code);
          EXPECT_BYTES(newBytes, testing::ReadBytes("Game.dat"));
        } else {
          EXPECT_EQ(failure::kDiskFull, code);
          EXPECT_BYTES(oldBytes, testing::ReadBytes("Game.dat"));
          // The half-built copy gives its room back.
          EXPECT_EQ(0u, testing::ReadBytes("Deter.pee").size());
        }
      }
    }
  }
}

// Room for the bytes but not for one more file: the next scratch file, made before the rename,
// cannot be made, and the rewrite ends with the collection as it was; the change was not made,
// and it is not reported as made. With one more file allowed the same rewrite succeeds.
TEST(FullDisk, NoRoomForOneMoreFile) {
  const auto old = testing::ManyGames(kRecords);
  const GameRecord record = testing::Filled("GAME 0301", 5);
  const std::string oldBytes = testing::CollectionBytes(old);
  testing::ScratchFolder folder;
  for (const Operation operation : kOperations) {
    const std::string newBytes = testing::CollectionBytes(testing::Rewritten(operation.kind, old, operation.position, record));
    for (const bool oneMore : {false, true}) {
      SCOPED_TRACE(::testing::Message() << testing::KindName(operation.kind) << (oneMore ? ", one file more" : ""));
      // The root, "Game.dat" and "Deter.pee"; the next scratch file is the fourth.
      SmallDisk disk("small", 4 * static_cast<off_t>(oldBytes.size()), oneMore ? 4 : 3);
      if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.Refusal() << ")";
      WorkIn in("small");
      testing::WriteBytes("Game.dat", oldBytes);
      testing::WriteBytes("Deter.pee", "");
      const testing::Ending ending = testing::EndingOf([&] {
        CollectionFiles files;
        files.Apply(operation.kind, operation.position, record);
      });
      if (oneMore) {
        EXPECT_EQ(0, ending.code) << ending.line;
        EXPECT_BYTES(newBytes, testing::ReadBytes("Game.dat"));
      } else {
        EXPECT_EQ(failure::kDiskFull, ending.code);
        EXPECT_BYTES(oldBytes, testing::ReadBytes("Game.dat"));
        EXPECT_EQ(0u, testing::ReadBytes("Deter.pee").size());
      }
      EXPECT_EQ((std::set<std::string>{"Deter.pee", "Game.dat"}), testing::NamesHere());
    }
  }
}

}  // namespace
}  // namespace cheatfolio
