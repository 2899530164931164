/*
 * Answers lookups by binary search over record numbers kept sorted by name. A build fills the
 * names and their text in file order, sorts the numbers, derives the least number from each place
 * on, and stamps the result last. An insert or removal then makes the same change in memory, and
 * the new stamp is set separately once the file has changed. Sorted entries are indexes into the
 * file-order list, so both must be renumbered together or every lookup by name goes wrong.
 */
#include "collection/name_index.h"

#include <algorithm>
#include <limits>
#include <new>
#include <numeric>

#include "db/record_reader.h"

namespace cheatfolio {

namespace {

constexpr auto kRecordBytes = static_cast<off_t>(kRecordSize);
// The pass reads 256 KB at a time: as quick as larger reads, which would only add to the peak of
// the program's memory.
constexpr std::size_t kRecordsPerRead = 60;
// Room for names of this length is taken at once: most are shorter.
constexpr std::size_t kUsualNameLength = 24;
// Texts are found by 32-bit offsets: a file of more records (over 200 GB) cannot be held.
constexpr RecordNumber kMostRecords = std::numeric_limits<std::uint32_t>::max() / (kLineCapacity + 1);
// Texts of names no longer held are written out of the way once they are this many and half of all.
constexpr std::size_t kUnusedTextToCompact = 64 * 1024;

// Nanoseconds count too: a rewrite of equal length within the same second would otherwise pass for
// the old file.
bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Name order, equal names in file order. std::string_view compares its characters as unsigned
// codes, a prefix first: as CompareNames does.
bool Before(std::string_view a, std::uint32_t recordA, std::string_view b, std::uint32_t recordB) {
  const int order = a.compare(b);
  return order < 0 || (order == 0 && recordA < recordB);
}

}  // namespace

bool NameIndex::HoldsNamesOf(const struct stat& info) const {
  // The flag comes first because Forget leaves the old values in stamp_.
  return stamped_ && stamp_.device == info.st_dev && stamp_.inode == info.st_ino && stamp_.size == info.st_size &&
         SameTime(stamp_.modified, info.st_mtim) && SameTime(stamp_.changed, info.st_ctim);
}

void NameIndex::SetFileStamp(const struct stat& info) {
  stamp_ = {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  partial_ = info.st_size % kRecordBytes != 0;
  stamped_ = true;
}

void NameIndex::Forget() {
  stamped_ = false;
  text_.clear();
  unusedText_ = 0;
  names_.clear();
  byName_.clear();
  firstFrom_.clear();
}

// The stamp is set last, so a pass that a failed read or `stop` ends early leaves the index
// unstamped, whatever it had gathered. `stop` is looked at once per batch.
void NameIndex::Build(int fd, const struct stat& info, const std::string& name, const std::atomic<bool>* stop) {
  Forget();
  RecordReader records(fd, info.st_size, name, kRecordsPerRead);
  const RecordNumber count = records.Count();
  if (count > kMostRecords) throw std::bad_alloc();
  names_.reserve(static_cast<std::size_t>(count));
  text_.reserve(static_cast<std::size_t>(count) * kUsualNameLength);
  while (!records.AtEnd()) {
    if (stop != nullptr && stop->load()) {
      Forget();
      return;
    }
    for (const GameRecord& record : records.NextBatch()) Append(record.Name.Text());
  }
  SortByName();
  FindFirstFrom();
  SetFileStamp(info);
}

void NameIndex::Append(std::string_view name) {
  names_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint8_t>(name.size())});
  text_ += name;
}

// With the names A, B, B, C, the place of B is 1, and with `above` it is 3.
std::size_t NameIndex::PlaceOf(std::string_view name, bool above) const {
  const auto at = std::partition_point(byName_.begin(), byName_.end(), [&](std::uint32_t record) {
    return above ? NameOf(record) <= name : NameOf(record) < name;
  });
  return static_cast<std::size_t>(at - byName_.begin());
}

std::vector<std::uint32_t>::iterator NameIndex::PlaceInOrder(std::string_view name, std::uint32_t record) {
  return std::partition_point(byName_.begin(), byName_.end(),
                              [&](std::uint32_t other) { return Before(NameOf(other), other, name, record); });
}

void NameIndex::SortByName() {
  byName_.resize(names_.size());
  std::iota(byName_.begin(), byName_.end(), std::uint32_t{0});
  // The record number breaks every tie, so no two entries are equal and an unstable sort still
  // gives one fixed order.
  const auto before = [this](std::uint32_t a, std::uint32_t b) { return Before(NameOf(a), a, NameOf(b), b); };
  // A collection is nearly always in name order already.
  if (!std::is_sorted(byName_.begin(), byName_.end(), before)) std::sort(byName_.begin(), byName_.end(), before);
}

// A running minimum from the back: byName_ {2, 0, 1} gives firstFrom_ {0, 0, 1, 3}. It has to be
// made anew after each change of byName_.
void NameIndex::FindFirstFrom() {
  firstFrom_.resize(byName_.size() + 1);
  firstFrom_.back() = static_cast<std::uint32_t>(byName_.size());
  for (std::size_t i = byName_.size(); i-- > 0;) firstFrom_[i] = std::min(byName_[i], firstFrom_[i + 1]);
}

std::optional<RecordNumber> NameIndex::FirstFromPlace(std::size_t place) const {
  // The place behind the last name holds the count, which is no record number.
  if (place == byName_.size()) return std::nullopt;
  return firstFrom_[place];
}

std::optional<RecordNumber> NameIndex::FirstNamed(const Line78& name) const {
  const std::size_t at = PlaceOf(name.Text(), false);
  if (at < byName_.size() && NameOf(byName_[at]) == name.Text()) return byName_[at];
  return std::nullopt;
}

std::optional<RecordNumber> NameIndex::FirstAbove(const Line78& name) const {
  return FirstFromPlace(PlaceOf(name.Text(), true));
}

std::optional<RecordNumber> NameIndex::FirstFrom(std::uint8_t letter) const {
  const char first = static_cast<char>(letter);
  return FirstFromPlace(PlaceOf({&first, 1}, false));
}

// FirstAbove still sees the record's old name, which does no harm: an answer of `position` itself
// also means that nothing in front is greater. With A, C, E and position 1, D stays; E does not,
// as it would go behind the equal name.
bool NameIndex::KeepsPlace(RecordNumber position, const Line78& name) const {
  if (position < 0 || position >= Count()) return false;
  const auto next = static_cast<std::uint32_t>(position + 1);
  return FirstAbove(name).value_or(Count()) >= position && (next == names_.size() || NameOf(next) > name.Text());
}

void NameIndex::Insert(RecordNumber position, const Line78& name) {
  const auto at = static_cast<std::uint32_t>(position);
  // Numbers move before the name goes in: for position 1, {2, 0, 1} becomes {3, 0, 2}. The
  // rotation below brings names_ into line with them, which PlaceInOrder needs to compare the
  // right names.
  for (std::uint32_t& record : byName_) record += record >= at ? 1 : 0;
  Append(name.Text());
  std::rotate(names_.begin() + at, names_.end() - 1, names_.end());
  byName_.insert(PlaceInOrder(name.Text(), at), at);
  FindFirstFrom();
}

void NameIndex::Remove(RecordNumber position) {
  const auto at = static_cast<std::uint32_t>(position);
  // The search needs the old numbers and the name still in names_, so this entry goes before
  // either changes.
  byName_.erase(PlaceInOrder(NameOf(at), at));
  unusedText_ += names_[at].length;
  names_.erase(names_.begin() + at);
  for (std::uint32_t& record : byName_) record -= record > at ? 1 : 0;
  FindFirstFrom();
  // Both limits must be met: 70,000 unused characters of 200,000 stay, 100,001 are cleared out.
  if (unusedText_ >= kUnusedTextToCompact && unusedText_ > text_.size() / 2) Compact();
}

void NameIndex::Compact() {
  std::string kept;
  kept.reserve(text_.size() - unusedText_);
  for (Name& name : names_) {
    const std::string_view text(text_.data() + name.offset, name.length);
    name.offset = static_cast<std::uint32_t>(kept.size());
    kept += text;
  }
  text_ = std::move(kept);
  unusedText_ = 0;
}

}  // namespace cheatfolio
