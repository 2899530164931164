// What a new collection file takes over from the one whose place it takes, so that replacing it
// changes its content and nothing else a user set on it.
#pragma once

#include <sys/types.h>

#include <string>

namespace cheatfolio {

// The collection as it was when a rewrite began.
struct OldFile {
  off_t size;
  mode_t mode;
  uid_t owner;
  gid_t group;
  nlink_t links;
};

// The collection's own name for the mark of a copy under way (see copy_mark.h): never carried
// over to a new file.
inline constexpr const char* kCopyMarkAttribute = "user.cheatfolio.copy";

// The old file's owner and group (as far as this user may give a file away: not being allowed
// is no failure), its permission bits, and its extended attributes, access control lists among
// them. An attribute the file system or this user may not set is left out and the rest go on.
void TakeAttributes(int oldFd, int newFd, const OldFile& old, const std::string& name);

}  // namespace cheatfolio
