// The collection's lock: one run of cheatfolio (or of a later tool on the same collection) at a
// time may rewrite the files of a folder, and one at a time may change a collection's real file,
// however it is reached (by a symbolic link, by a hard link from another folder, by its name).
#pragma once

#include <source_location>
#include <string>

namespace cheatfolio {

// Holds the lock from LockCollection until it is released or destroyed. The lock lives on the
// folder itself, so it creates no file and outlasts every rename of the files inside it.
class CollectionLock {
 public:
  CollectionLock() = default;
  ~CollectionLock();
  CollectionLock(const CollectionLock&) = delete;
  CollectionLock& operator=(const CollectionLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // Lets go of the lock; an exception passing by does this unchecked.
  void Release();
  // The same, checked, where the run goes on without it.
  void Close(const std::string& name, std::source_location where = std::source_location::current());
  // Takes over the lock `other` holds, and gives up its own descriptor, for the caller to close.
  int TakeOver(CollectionLock& other);
  // The open file the lock is held on; -1 when none.
  int Descriptor() const { return fd_; }

 private:
  friend bool LockOpenFile(CollectionLock&, int, const std::string&, std::source_location);
  int fd_ = -1;
};

// Takes the lock on `folder` without waiting. When another process holds it the program ends
// through the failure rule with failure::kAccessDenied. Call it before any file of the
// collection is created or truncated.
void LockCollection(CollectionLock& lock, const std::string& folder = ".",
                    std::source_location where = std::source_location::current());

// The same, for a folder this user may only pass through (a link's target in a folder without
// read permission): such a folder cannot be opened to lock it, and false says so; it is then
// left unlocked.
bool LockCollectionWherePossible(CollectionLock& lock, const std::string& folder,
                                 std::source_location where = std::source_location::current());

// Takes the lock on the open file `fd`, which the lock then owns and closes, without waiting:
// another process holding it ends the program as LockCollection does. False, with the file
// closed, where its file system keeps no such locks.
bool LockOpenFile(CollectionLock& lock, int fd, const std::string& name,
                  std::source_location where = std::source_location::current());

}  // namespace cheatfolio
