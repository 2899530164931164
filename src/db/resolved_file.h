// A file the user names (the collection, the configuration), resolved once through its symbolic
// links to the real file that a change of it changes. Both programs resolve their files here, so
// that they agree on what a link leads to and on what one that leads nowhere is.
#pragma once

#include <sys/stat.h>

#include <source_location>
#include <string>

namespace cheatfolio {

struct ResolvedFile {
  enum class State {
    kMissing,       // nothing has the name
    kExists,        // `path` is the real file, and `info` tells of it
    kLeadsNowhere,  // a symbolic link to a file that does not exist; `path` is the link
  };
  State state = State::kMissing;
  // Absolute, its links resolved; for a missing file, the name in its real folder.
  std::string path;
  struct stat info {};
};

// Ends through the failure rule where the name cannot be looked at (a folder that may not be
// searched, a loop of links), naming `named`.
ResolvedFile ResolveFile(const std::string& named, std::source_location where = std::source_location::current());

// How a message calls a file that is not a regular one: "a FIFO", "a symbolic link that leads
// nowhere" and so on.
const char* KindOfFile(mode_t mode);

}  // namespace cheatfolio
