/*
 * Gathers records in memory, writes them to a nameless file a batch at a time and reads them back
 * by place. A place is the record's index in the order of adding, so its file offset is the place
 * times the record size. Reading writes out the pending records first, as the reader sees only the
 * file.
 */
#include "tool/game_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "db/failure.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

// The name the file has for a moment where the file system cannot make a file without one.
constexpr const char* kSpoolName = ".cheatfolio-tool-games";

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder == "." ? name : folder + "/" + name;
}

int OpenUnnamed(const std::string& folder, const std::string& name) {
  int fd = Sys().open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these errors, which a kernel or file system without O_TMPFILE can give, lead on to the
  // named file; another failure stops here.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
    StopOnOsError(fd < 0, name, FileOp::kCreate);
    return fd;
  }
  fd = Sys().open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
  StopOnOsError(fd < 0, name, FileOp::kCreate);
  // The open descriptor keeps the file usable after its name is gone.
  StopOnOsError(Sys().unlink(name.c_str()) != 0, name, FileOp::kErase);
  return fd;
}

}  // namespace

// OpenUnnamed uses name_, so name_ must stay declared before file_.
GameSpool::GameSpool(const std::string& folder)
    : name_(InFolder(folder, kSpoolName)), file_(OpenUnnamed(folder, name_)) {
  pending_.reserve(kBatchRecords);
  reader_.Follow(file_.Get(), 0, name_);
}

std::uint32_t GameSpool::Add(const GameRecord& record) {
  const std::uint32_t place = count_++;
  pending_.push_back(record);
  if (pending_.size() == kBatchRecords) FlushPending();
  return place;
}

void GameSpool::FlushPending() {
  if (pending_.empty()) return;
  // count_ includes the pending records: with 500 added and 20 pending, the write starts at place
  // 480.
  const std::uint32_t first = count_ - static_cast<std::uint32_t>(pending_.size());
  WriteExactly(file_.Get(), pending_.data(), pending_.size() * kRecordSize,
               static_cast<off_t>(first) * static_cast<off_t>(kRecordSize), name_);
  pending_.clear();
  reader_.Written(static_cast<std::int64_t>(count_) * static_cast<std::int64_t>(kRecordSize));
}

void GameSpool::Read(std::uint32_t place, GameRecord& record, std::size_t run) {
  FlushPending();
  std::memcpy(&record, &reader_.At(place, run), kRecordSize);
}

std::size_t RunAt(const std::vector<SpooledGame>& games, std::size_t index) {
  std::size_t run = 1;
  // Places 5, 6, 7, 9 give a run of 3 from index 0; `index` must lie within `games`.
  while (run < GameSpool::kBatchRecords && index + run < games.size() &&
         games[index + run].place == games[index].place + run) {
    ++run;
  }
  return run;
}

void SortByName(std::vector<SpooledGame>& games) {
  std::stable_sort(games.begin(), games.end(), [](const SpooledGame& a, const SpooledGame& b) {
    return CompareNames(a.name, b.name) == Order::kLess;
  });
}

}  // namespace cheatfolio
