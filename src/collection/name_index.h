// The names of a collection's games, held in memory, so that finding a game by its name or its
// first letter reads one record of the file instead of every record in front of it: each name
// lies on a page of its own (4266 bytes apart), so any pass over the names reads the whole file.
//
// Every answer is the one a pass over the file in file order gives, whatever the order of the
// names (a file put together by hand, names repeated, a length byte above 78 read as 78): the
// first record, in file order, that answers. The names are kept twice over: in file order, and
// as record numbers in name order (equal names in file order), beside which the least record
// number from each place of that order to its end gives "the first in file order" at once.
//
// It is made in one pass over the file and kept up to date with every change the collection
// makes (collection.h). It keeps a stamp of the file whose names it holds (its identity, length
// and times), so that a file that anything else changed is read again, never answered from old
// names.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/game_record.h"
#include "db/record_file.h"

namespace cheatfolio {

class NameIndex {
 public:
  // Whether the index holds the names of the file whose status is `info`: its stamp is that
  // file's. An index never built, or forgotten, holds the names of no file.
  bool HoldsNamesOf(const struct stat& info) const;
  // Reads the names of the whole records of the file open as `fd`, whose status is `info`, in
  // one pass from its start; a failed read ends through the failure rule with `name`. A pass
  // that `stop` ends early leaves the index holding the names of no file.
  void Build(int fd, const struct stat& info, const std::string& name, const std::atomic<bool>* stop = nullptr);
  // After a change that the index was kept up to date with: takes the stamp of the changed file,
  // whose status is `info`, as its own.
  void SetFileStamp(const struct stat& info);
  void Forget();

  // Whole records, and whether a partial record follows them.
  RecordNumber Count() const { return static_cast<RecordNumber>(names_.size()); }
  bool EndsInPartialRecord() const { return partial_; }

  // The lookups: each gives the first record, in file order, that answers, or none.
  // The record named exactly `name`.
  std::optional<RecordNumber> FirstNamed(const Line78& name) const;
  // The record whose name compares greater than `name`.
  std::optional<RecordNumber> FirstAbove(const Line78& name) const;
  // The record whose name begins with `letter` or a later character (as unsigned codes); an
  // empty name has no first character and never does.
  std::optional<RecordNumber> FirstFrom(std::uint8_t letter) const;
  // The name of record `position` (below Count()), a length above 78 read as 78.
  std::string_view NameAt(RecordNumber position) const { return NameOf(static_cast<std::uint32_t>(position)); }
  // Whether the record at `position` given the name `name`, taken out and put in front of the
  // first record, in file order, whose name compares greater (last when none does), would come
  // back to `position`: every record in front of it has a name not greater than `name`, and the
  // one behind it, if any, a greater one.
  bool KeepsPlace(RecordNumber position, const Line78& name) const;

  // The record at `position` (at most Count()) is a new one named `name`; those from there on
  // move one on.
  void Insert(RecordNumber position, const Line78& name);
  // The record at `position` is taken out; those behind it move one back.
  void Remove(RecordNumber position);

 private:
  struct Name {
    std::uint32_t offset;  // in text_
    std::uint8_t length;
  };
  struct FileStamp {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
  };

  std::string_view NameOf(std::uint32_t record) const {
    const Name name = names_[record];
    return {text_.data() + name.offset, name.length};
  }
  void Append(std::string_view name);
  // The first place in name order whose name is not below `name` (`above`: is above it).
  std::size_t PlaceOf(std::string_view name, bool above) const;
  // The record that the place `place` of name order and every place behind it give first in
  // file order; none when there is no record there.
  std::optional<RecordNumber> FirstFromPlace(std::size_t place) const;
  // Where record `record`, named `name`, stands or would stand in name order.
  std::vector<std::uint32_t>::iterator PlaceInOrder(std::string_view name, std::uint32_t record);
  void SortByName();
  void FindFirstFrom();
  // Writes the texts again without those of records taken out or renamed.
  void Compact();

  bool stamped_ = false;
  FileStamp stamp_{};
  bool partial_ = false;
  std::string text_;              // the names' characters, one after another
  std::size_t unusedText_ = 0;    // characters in text_ of names no longer held
  std::vector<Name> names_;       // in file order
  std::vector<std::uint32_t> byName_;     // record numbers in name order, equal names in file order
  std::vector<std::uint32_t> firstFrom_;  // the least record number in byName_[i..], and Count() last
};

}  // namespace cheatfolio
