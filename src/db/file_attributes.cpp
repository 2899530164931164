#include "db/file_attributes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "db/failure.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

// The names of the file's extended attributes; none where the file system keeps none.
std::vector<std::string> AttributeNames(int fd, const std::string& name) {
  for (;;) {
    const ssize_t size = Sys().flistxattr(fd, nullptr, 0);
    if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return {};
    StopOnOsError(size < 0, name, FileOp::kRead);
    std::vector<char> list(static_cast<std::size_t>(size));
    const ssize_t got = Sys().flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // one was added meanwhile
    StopOnOsError(got < 0, name, FileOp::kRead);
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::string_view attribute(list.data() + at);
      names.emplace_back(attribute);
      at += attribute.size() + 1;
    }
    return names;
  }
}

// The attribute's value; false when it went away meanwhile.
bool AttributeValue(int fd, const std::string& attribute, std::vector<char>& value, const std::string& name) {
  for (;;) {
    const ssize_t size = Sys().fgetxattr(fd, attribute.c_str(), nullptr, 0);
    if (size < 0 && errno == ENODATA) return false;
    StopOnOsError(size < 0, name, FileOp::kRead);
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = Sys().fgetxattr(fd, attribute.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0 && errno == ENODATA) return false;
    StopOnOsError(got < 0, name, FileOp::kRead);
    value.resize(static_cast<std::size_t>(got));
    return true;
  }
}

void TakeExtendedAttributes(int oldFd, int newFd, const std::string& name) {
  std::vector<char> value;
  for (const std::string& attribute : AttributeNames(oldFd, name)) {
    if (attribute == kCopyMarkAttribute || !AttributeValue(oldFd, attribute, value, name)) continue;
    // Refused (a security label this user may not set, a name space the file system lacks):
    // the attribute stays behind and the rewrite goes on.
    Sys().fsetxattr(newFd, attribute.c_str(), value.data(), value.size(), 0);
  }
}

}  // namespace

void TakeAttributes(int oldFd, int newFd, const OldFile& old, const std::string& name) {
  struct stat now {};
  StopOnOsError(Sys().fstat(newFd, &now) != 0, name, FileOp::kWrite);
  if (now.st_uid != old.owner || now.st_gid != old.group) {
    if (Sys().fchown(newFd, old.owner, old.group) != 0) Sys().fchown(newFd, static_cast<uid_t>(-1), old.group);
  }
  // After fchown, which may clear the set-user and set-group bits; before the access control
  // list, which sets the group bits from its mask.
  StopOnOsError(Sys().fchmod(newFd, old.mode) != 0, name, FileOp::kWrite);
  TakeExtendedAttributes(oldFd, newFd, name);
}

}  // namespace cheatfolio
