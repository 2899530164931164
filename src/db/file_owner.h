// Whose a file is. A scratch file or a mark of another user is not this collection's: it is
// never written into, never carried out, and never blocks the user's own collection.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace cheatfolio {

// True for a file of the user running, or of the owner of the collection's real file (none
// where it does not exist yet): a run by root, or by another member of a shared collection's
// group, works on files of the collection's owner.
bool OwnedByUs(uid_t owner, std::optional<uid_t> realFileOwner);

// "user alice (uid 1000)", or "uid 1000" where no user has that number.
std::string OwnerText(uid_t owner);

}  // namespace cheatfolio
