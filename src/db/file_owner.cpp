/*
 * Compares a file's owner with the effective user and an optional second owner, and turns a uid
 * into readable text.
 */
#include "db/file_owner.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "base/quoted_name.h"

namespace cheatfolio {

bool OwnedByUs(uid_t owner, std::optional<uid_t> realFileOwner) {
  return owner == ::geteuid() || (realFileOwner && owner == *realFileOwner);
}

std::string OwnerText(uid_t owner) {
  const std::string number = "uid " + std::to_string(owner);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // An unknown uid returns 0 with found null, so both are tested.
  if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return number;
  return "user " + EscapedName(found->pw_name) + " (" + number + ")";
}

}  // namespace cheatfolio
