// One collection, as cheatfolio and every command of cheatfolio-tool work on it, and the owner of
// its two record files. Opening it resolves its file once, through symbolic links, to the real
// file, where the collection's game file is opened from then on; takes the lock on the real
// file's folder, on the folder that holds the scratch file and on the real file itself, so that
// no second run, in any folder and through any path (a hard link among them), works on it
// meanwhile; refuses a collection that is not a regular file and a scratch file of another user;
// finishes a copy into the collection that an earlier run left marked (recovery.h); and removes
// what a killed run can leave behind. Its changes are the rewrites of rewrite.h, and it
// is the one place that tells how a change ended: a failure before the change was made leaves
// the collection as it was and no partial copy taking up the disk; a failure after it says, in
// its sentence, that the change was made.
#pragma once

#include <cstddef>
#include <list>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "collection/background_index.h"
#include "db/collection_lock.h"
#include "db/durable_io.h"
#include "db/game_record.h"
#include "collection/name_index.h"
#include "db/put_in_place.h"
#include "db/record_file.h"
#include "db/resolved_file.h"
#include "db/rewrite_build.h"
#include "base/system_calls.h"

namespace cheatfolio {

class Collection {
 public:
  // kRead: the collection is only read (the tool's check, export and print), kChange: it may be
  // rewritten. Either finishes a marked copy, which writes the collection. kClearMarks: the
  // marks of an unfinished copy are taken away instead, every scratch file kept as it is.
  enum class Use { kRead, kChange, kClearMarks };

  Collection() = default;
  ~Collection();
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;

  // `gameFile` is the collection as the program names it ("Game.dat", the tool's FILE), found in
  // any case; it need not exist. The scratch file is "Deter.pee" in `scratchFolder`. Ends through
  // the failure rule: another run holds the collection (access denied), the collection is not a
  // regular file (access denied), a marked copy cannot be finished. The collection makes its
  // system calls through `calls` from then on, and so do the record files it opens and the
  // helper threads it starts (system_calls.h): `calls` outlives the collection. The bytes of a copy
  // that the file system does not share, and the scan for an insert's place, go through a buffer
  // of `copyBufferBytes`, a whole number of pages.
  // The opening binds the collection's own files, closed (GameFile, ScratchFile): the game file
  // to the real file it resolved and locked, named `gameFile` in failures (for kRead, opened for
  // reading only); the scratch file to "Deter.pee" as found in its folder, which it may empty
  // also where it belongs to the owner of the collection's real file (CreateRecordFile).
  void Open(const std::string& gameFile, const std::string& scratchFolder, Use use,
            const SystemCallSeam& calls = CurrentSystemCalls(), std::size_t copyBufferBytes = kCopyBufferBytes,
            std::source_location where = std::source_location::current());
  bool IsOpen() const { return open_; }
  // The collection's real file, absolute.
  const std::string& RealFile() const { return destination_.target; }
  // What the opening has to tell that is no failure: a mark of another user left alone, the marks
  // that kClearMarks took away. One sentence each.
  const std::vector<std::string>& Notices() const { return notices_; }
  std::vector<std::string> TakeNotices() noexcept { return std::move(notices_); }

  // The collection's own record files, the program's GameFile ("Game.dat") and ScratchFile
  // ("Deter.pee"): the screens open, read and close them between the changes (record_file.h),
  // and every change works on them. Open binds them; before it they are free to be bound to any
  // record file, for a list or a lookup over it.
  RecordFile& GameFile() { return gameFile_; }
  const RecordFile& GameFile() const { return gameFile_; }
  RecordFile& ScratchFile() { return scratchFile_; }

  // The changes, each made by the rewrites of rewrite.h on the collection's own files, which may
  // be open or closed before it, and each keeping the index of names up to date. Every change
  // but RemoveGame leaves both files closed and the scratch file empty.
  //
  // `record` inserted in front of the first game, in file order, whose name compares greater
  // (CompareNames); last when none does. Both files end closed, the scratch file empty: the end
  // state that SaveGame gives its callers.
  void InsertGame(const GameRecord& record);
  // The game at `position` (counted from 0) taken out, every other keeping its order; a position
  // that names no game changes nothing. Both files end open, the game file positioned after its
  // last record, the scratch file empty: the end state that RemoveAt gives its callers.
  void RemoveGame(RecordNumber position);
  // The edit's change: what RemoveGame(position) and then InsertGame(record) make of the
  // collection, in one change, over the record's own bytes where the edited game comes back to
  // its place (NameIndex::KeepsPlace), otherwise in one rewrite.
  void ReplaceGame(RecordNumber position, const GameRecord& record);
  // The collection made exactly the records `next` gives, in that order (the tool's imports).
  void ReplaceAllGames(const RecordSource& next);

  // The index of the names (name_index.h) of the game file, which is open, for the lookups by
  // name and by first letter: ready where it holds the file's names, otherwise made from it in one
  // pass (the first lookup, or a file that something else has changed). A failed read ends
  // through the failure rule. It needs no opened collection: a list over any record file bound
  // as the game file has one.
  const NameIndex& Names();
  // Starts the pass over the collection's file that makes the index on a helper thread
  // (background_index.h), so that the first lookup finds it ready. The collection is open.
  void IndexInBackground();

 private:
  // The calls it was opened with; before that, those of the calling thread.
  const SystemCallSeam& Calls() const { return calls_ != nullptr ? *calls_ : CurrentSystemCalls(); }
  void LetGo();
  void LockFolderOf(const std::string& path, bool mayBeUnreadable);
  void RefuseUnlessRegular() const;
  void LockRealFile();
  void RefuseAnotherUsersScratch() const;
  void RemoveLeftovers() const;
  void BindFiles(const std::string& gameFile, const std::string& scratchFolder, Use use);
  template <typename Step>
  void RunChange(Step step);
  // A change that the index is kept up to date with: `step` makes it, given the index of the
  // collection as it was, and `upkeep` then makes the same change to the index.
  template <typename Step, typename Upkeep>
  void RunIndexedChange(Step step, Upkeep upkeep);
  void StampNamesWithChangedFile();
  void EndFailedChange(FileFailure& failure, Saved saved) const;

  // Before everything else, so that they are closed after the locks are let go, as when the
  // program held them.
  RecordFile gameFile_;
  RecordFile scratchFile_;
  bool open_ = false;
  const SystemCallSeam* calls_ = nullptr;
  std::string scratchName_;  // "Deter.pee" in its folder, as the user names it
  ResolvedFile real_;        // the real file as it was locked
  Destination destination_;
  std::list<CollectionLock> locks_;
  CollectionLock fileLock_;  // on the real file itself, taken over by a new one that replaces it
  std::vector<std::string> notices_;
  std::vector<std::pair<dev_t, ino_t>> lockedFolders_;
  ReplacedFileCloser closer_;
  NameIndex names_;
  BackgroundNameIndex background_;
};

}  // namespace cheatfolio
