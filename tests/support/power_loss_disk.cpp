/*
 * Keeps a model of what a power cut would leave of the current folder. Each wrapper makes its call
 * on the layer below and, if that worked, tells the active PowerLossDisk, which holds the change
 * as pending. A flush of a file makes its pending bytes and attributes durable, and a flush of the
 * folder does so for pending names. ForEachStateAfterPowerCut combines the durable state with the
 * leading parts of the pending lists and shows each outcome to a check. Files are numbered and
 * found by inode, so a rename does not lose their history.
 */
#include "support/power_loss_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "support/fixtures.h"

namespace cheatfolio::testing {

namespace {

PowerLossDisk* active = nullptr;

const SystemCalls& Below() { return active->Below(); }

// The name in the current folder that `path` stands for, given relative or absolute.
std::string NameOf(const char* path) {
  // In the folder /tmp/x, both "./a" and "/tmp/x/a" become "a". A slash that is left over fails
  // the test, but the name is still returned.
  std::string name = path;
  if (name.starts_with("./")) name.erase(0, 2);
  const std::string here = std::filesystem::current_path().string() + "/";
  if (name.starts_with(here)) name.erase(0, here.size());
  if (name.find('/') != std::string::npos) ADD_FAILURE() << "the disk knows only the current folder: " << path;
  return name;
}

int Open(const char* path, int flags, mode_t mode) {
  struct stat info {};
  // Asked before the open, since afterwards a file just made looks like an old one. The real call
  // is used so that the layer below sees only the calls of the tested code.
  const bool existed = RealSystemCalls().lstat(path, &info) == 0;
  const int fd = Below().open(path, flags, mode);
  if (fd >= 0) active->Opened(fd, path, flags, existed);
  return fd;
}

// The model lets go of the descriptor before its number is free for another open.
int Close(int fd) {
  active->Closed(fd);
  return Below().close(fd);
}

int Fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  const int result = Below().fsetxattr(fd, name, value, size, flags);
  if (result == 0) active->AttributeChanged(fd, {name, std::string(static_cast<const char*>(value), size)});
  return result;
}

int Fremovexattr(int fd, const char* name) {
  const int result = Below().fremovexattr(fd, name);
  if (result == 0) active->AttributeChanged(fd, {name, std::nullopt});
  return result;
}

ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
  const ssize_t n = Below().pwrite(fd, buffer, size, offset);
  // Records the bytes that were really written: if 100 were asked for and 50 went through, the
  // model gets the first 50.
  if (n > 0) active->Changed(fd, {false, offset, std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(n))});
  return n;
}

// A write at the descriptor's own position; one to something that has none (a pipe, a
// terminal) is no change to a file of the disk.
ssize_t Write(int fd, const void* buffer, std::size_t size) {
  // Taken before the write, which moves the position. lseek gives -1 where there is none.
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  const ssize_t n = Below().write(fd, buffer, size);
  if (n > 0 && at >= 0) active->Changed(fd, {false, at, std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(n))});
  return n;
}

// Shared blocks are, until the target is flushed, a change to it like a write of those bytes.
int CloneRange(int in, off_t from, int out, off_t to, off_t length) {
  const int result = Below().clone_range(in, from, out, to, length);
  if (result == 0) {
    // What the target now holds, read again from where it came (the target may be write-only).
    std::string bytes(static_cast<std::size_t>(length), '\0');
    // Read with the real call, so that the layer below neither counts it nor makes it fail.
    if (RealSystemCalls().pread(in, bytes.data(), bytes.size(), from) != length) ADD_FAILURE() << "cannot read a copy again";
    active->Changed(out, {false, to, std::move(bytes)});
  }
  return result;
}

int Ftruncate(int fd, off_t size) {
  const int result = Below().ftruncate(fd, size);
  // For a truncation the offset field carries the new size.
  if (result == 0) active->Changed(fd, {true, size, {}});
  return result;
}

int Fsync(int fd) {
  // The check runs before the flush, while all that this flush would save can still be lost. If
  // the flush fails, the changes stay pending.
  active->Flushing(fd);
  const int result = Below().fsync(fd);
  if (result == 0) active->Flushed(fd);
  return result;
}

int Rename(const char* from, const char* to) {
  const int result = Below().rename(from, to);
  // The file number is 0 because Apply uses it only for kCreate; a renamed file is found by its
  // old name.
  if (result == 0) active->NameChanged({PowerLossDisk::NameChange::kRename, NameOf(from), NameOf(to), 0});
  return result;
}

int Unlink(const char* path) {
  const int result = Below().unlink(path);
  if (result == 0) active->NameChanged({PowerLossDisk::NameChange::kRemove, NameOf(path), {}, 0});
  return result;
}

// The calls that change nothing the model keeps (fchmod and fchown change no content; fallocate
// here keeps the size) go straight below.
const SystemCalls kPowerLossCalls = {
    .open = Open,
    .close = Close,
    .pread = [](int fd, void* buffer, std::size_t size, off_t offset) { return Below().pread(fd, buffer, size, offset); },
    .pwrite = Pwrite,
    .read = [](int fd, void* buffer, std::size_t size) { return Below().read(fd, buffer, size); },
    .write = Write,
    .clone_range = CloneRange,
    .fstat = [](int fd, struct stat* info) { return Below().fstat(fd, info); },
    .lstat = [](const char* path, struct stat* info) { return Below().lstat(path, info); },
    .fsync = Fsync,
    .fchmod = [](int fd, mode_t mode) { return Below().fchmod(fd, mode); },
    .fchown = [](int fd, uid_t owner, gid_t group) { return Below().fchown(fd, owner, group); },
    .ftruncate = Ftruncate,
    .fallocate = [](int fd, int mode, off_t offset, off_t size) { return Below().fallocate(fd, mode, offset, size); },
    .rename = Rename,
    .unlink = Unlink,
    .realpath = [](const char* path, char* resolved) { return Below().realpath(path, resolved); },
    .flock = [](int fd, int operation) { return Below().flock(fd, operation); },
    .opendir = [](const char* path) { return Below().opendir(path); },
    .readdir = [](DIR* dir) { return Below().readdir(dir); },
    .closedir = [](DIR* dir) { return Below().closedir(dir); },
    .lgetxattr = [](const char* path, const char* name, void* value, std::size_t size) {
      return Below().lgetxattr(path, name, value, size);
    },
    .fgetxattr = [](int fd, const char* name, void* value, std::size_t size) {
      return Below().fgetxattr(fd, name, value, size);
    },
    .fsetxattr = Fsetxattr,
    .fremovexattr = Fremovexattr,
    .flistxattr = [](int fd, char* list, std::size_t size) { return Below().flistxattr(fd, list, size); },
};

const SystemCalls& Install(PowerLossDisk* disk) {
  // Thrown before `active` changes, so the disk already installed keeps working.
  if (active != nullptr) throw std::logic_error("one PowerLossDisk at a time");
  active = disk;
  return kPowerLossCalls;
}


void Apply(std::string& content, const PowerLossDisk::Change& change) {
  const auto offset = static_cast<std::size_t>(change.offset);
  if (change.truncate) {
    // This can lengthen the content too; the new part is zero bytes, as with ftruncate.
    content.resize(offset);
    return;
  }
  // A write past the end leaves a gap of zero bytes, as in a file: "xy" at offset 5 of "abc" gives
  // 7 bytes, of which the fourth and fifth are zero.
  if (content.size() < offset + change.bytes.size()) content.resize(offset + change.bytes.size());
  content.replace(offset, change.bytes.size(), change.bytes);
}

void Apply(std::map<std::string, std::string>& attributes, const PowerLossDisk::AttributeChange& change) {
  // A change without a value is a removal.
  if (change.value) {
    attributes[change.name] = *change.value;
  } else {
    attributes.erase(change.name);
  }
}

void Apply(std::map<std::string, int>& names, const PowerLossDisk::NameChange& change) {
  switch (change.kind) {
    case PowerLossDisk::NameChange::kCreate: names[change.name] = change.file; break;
    case PowerLossDisk::NameChange::kRemove: names.erase(change.name); break;
    case PowerLossDisk::NameChange::kRename: {
      const auto from = names.find(change.name);
      if (from == names.end()) break;  // its creation did not reach the disk: neither did this
      // The number is copied first because erase makes `from` invalid. A file that already had the
      // new name loses it, as with a real rename.
      const int file = from->second;
      names.erase(from);
      names[change.to] = file;
      break;
    }
  }
}

}  // namespace

PowerLossDisk::PowerLossDisk(FlushCheck atFlush, const SystemCalls& below)
    : atFlush_(std::move(atFlush)), below_(below), scope_(Install(this)) {
  // What is in the folder now counts as durable, names and contents alike.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    // is_regular_file follows links, so links are ruled out separately.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    // The size before push_back is the index the new file gets, here and in Opened.
    fileOfInode_[info.st_ino] = static_cast<int>(files_.size());
    durableNames_[entry.path().filename().string()] = static_cast<int>(files_.size());
    files_.push_back({ReadBytes(entry.path().string()), {}, {}, {}});
  }
}

// The calls need this object to the last: every helper thread that still makes them is waited
// for first.
PowerLossDisk::~PowerLossDisk() {
  scope_.End();
  active = nullptr;
}

void PowerLossDisk::Opened(int fd, const char* path, int flags, bool existed) {
  const std::lock_guard<std::mutex> hold(mutex_);
  struct stat info {};
  RealSystemCalls().fstat(fd, &info);
  if (S_ISDIR(info.st_mode)) {
    // Marks the descriptor as the folder's, so that a flush of it saves names and not contents.
    descriptors_[fd] = kFolder;
    return;
  }
  // A new file gets a new number even if its inode is known: the system may reuse the inode of a
  // removed file, whose history must not pass to the new one.
  if (!existed) {
    fileOfInode_[info.st_ino] = static_cast<int>(files_.size());
    files_.push_back({});
  }
  const auto known = fileOfInode_.find(info.st_ino);
  // Reached by a file that was there before this open, yet came neither from the first listing nor
  // through an open of this disk.
  if (known == fileOfInode_.end()) {
    ADD_FAILURE() << "a file the disk does not know: " << path;
    return;
  }
  descriptors_[fd] = known->second;
  // The name stays pending until the folder is flushed; flushing the file alone does not save it.
  if ((flags & O_CREAT) != 0 && !existed) pendingNames_.push_back({NameChange::kCreate, NameOf(path), {}, known->second});
  // Emptying an existing file is itself a change that a power cut may undo, so the old content
  // stays possible until the flush.
  if ((flags & O_TRUNC) != 0 && existed) files_[static_cast<std::size_t>(known->second)].pending.push_back({true, 0, {}});
}

void PowerLossDisk::Closed(int fd) {
  const std::lock_guard<std::mutex> hold(mutex_);
  // Only the descriptor is forgotten. The pending changes stay with the file, as closing does not
  // flush.
  descriptors_.erase(fd);
}

void PowerLossDisk::Changed(int fd, Change change) {
  const std::lock_guard<std::mutex> hold(mutex_);
  const auto open = descriptors_.find(fd);
  if (open == descriptors_.end() || open->second == kFolder) {
    ADD_FAILURE() << "a change to a file the disk does not know";
    return;
  }
  // Kept in the order of the calls, which the possible contents depend on.
  files_[static_cast<std::size_t>(open->second)].pending.push_back(std::move(change));
}

void PowerLossDisk::AttributeChanged(int fd, AttributeChange change) {
  const std::lock_guard<std::mutex> hold(mutex_);
  const auto open = descriptors_.find(fd);
  if (open == descriptors_.end() || open->second == kFolder) {
    ADD_FAILURE() << "an attribute of a file the disk does not know";
    return;
  }
  files_[static_cast<std::size_t>(open->second)].pendingAttributes.push_back(std::move(change));
}

void PowerLossDisk::NameChanged(NameChange change) {
  const std::lock_guard<std::mutex> hold(mutex_);
  pendingNames_.push_back(std::move(change));
}

// Called without the lock, so a check that itself makes wrapped calls does not try to take it
// twice.
void PowerLossDisk::Flushing(int) { atFlush_(*this); }

void PowerLossDisk::Flushed(int fd) {
  const std::lock_guard<std::mutex> hold(mutex_);
  ++flushes_;
  const auto open = descriptors_.find(fd);
  if (open == descriptors_.end()) return;
  if (open->second == kFolder) {
    // Replayed in order, since a rename may depend on a creation before it.
    for (const NameChange& change : pendingNames_) Apply(durableNames_, change);
    pendingNames_.clear();
    return;
  }
  File& file = files_[static_cast<std::size_t>(open->second)];
  // Makes bytes and attributes durable but leaves the names alone: a new file can be flushed and
  // still have no name after a power cut.
  for (const Change& change : file.pending) Apply(file.durable, change);
  file.pending.clear();
  for (const AttributeChange& change : file.pendingAttributes) Apply(file.durableAttributes, change);
  file.pendingAttributes.clear();
}

// Assumes that the writes to one file reach the disk in order, the last of them perhaps only by
// half. With "aaaa" durable and "bbbb" pending at offset 0 the choices are "aaaa", "bbaa" and
// "bbbb".
std::vector<std::string> PowerLossDisk::PossibleContents(const File& file) {
  std::vector<std::string> choices;
  std::string content = file.durable;
  choices.push_back(content);
  for (const Change& change : file.pending) {
    // Truncations and writes of one byte happen whole or not at all.
    if (!change.truncate && change.bytes.size() > 1) {
      std::string torn = content;
      Apply(torn, {false, change.offset, change.bytes.substr(0, change.bytes.size() / 2)});
      choices.push_back(std::move(torn));
    }
    Apply(content, change);
    choices.push_back(content);
  }
  return choices;
}

// Gives the durable set and then one more for each pending change, so two changes make three sets.
// An attribute change is never torn.
std::vector<std::map<std::string, std::string>> PowerLossDisk::PossibleAttributes(const File& file) {
  std::vector<std::map<std::string, std::string>> choices = {file.durableAttributes};
  for (const AttributeChange& change : file.pendingAttributes) {
    // push_back may take an element of the same vector, even when the vector has to grow.
    choices.push_back(choices.back());
    Apply(choices.back(), change);
  }
  return choices;
}

// An entry of `names` is a file name, which asks for the content, or "name@attribute". The state
// maps each entry to its value, or to null if the file or attribute would be missing. The pointers
// lead into `files`, which is rebuilt for every step of the names, so a check must copy what it
// wants to keep.
int PowerLossDisk::ForEachStateAfterPowerCut(const std::vector<std::string>& names,
                                             const std::function<void(const State&)>& check) const {
  struct Choices {
    std::vector<std::string> contents;
    std::vector<std::map<std::string, std::string>> attributes;
    std::size_t content = 0;
    std::size_t attribute = 0;
  };
  const auto split = [](const std::string& name) {
    const auto at = name.find('@');
    return at == std::string::npos ? std::pair{name, std::string()} : std::pair{name.substr(0, at), name.substr(at + 1)};
  };
  int states = 0;
  Names kept = durableNames_;
  // Goes from no pending name change kept to all of them: two changes give three rounds.
  for (std::size_t namesKept = 0;; ++namesKept) {
    // The files behind the names asked for, and every content and set of attributes each could have.
    std::map<int, Choices> files;
    for (const std::string& asked : names) {
      const auto [name, attribute] = split(asked);
      const auto found = kept.find(name);
      if (found == kept.end()) continue;
      const File& file = files_.at(static_cast<std::size_t>(found->second));
      // Two names of the same file share one entry, so a state never shows them with different
      // contents.
      Choices& choices = files[found->second];
      // PossibleContents gives at least the durable content, so an empty list means that the file
      // is new in this round.
      if (choices.contents.empty()) {
        choices.contents = PossibleContents(file);
        choices.attributes = {file.durableAttributes};
      }
      // Attribute sets are spread out only if an attribute is asked for, as they multiply the
      // states.
      if (!attribute.empty() && choices.attributes.size() == 1) choices.attributes = PossibleAttributes(file);
    }
    // Every combination of one content and one set of attributes for each file.
    for (;;) {
      State state;
      for (const std::string& asked : names) {
        const auto [name, attribute] = split(asked);
        const auto found = kept.find(name);
        if (found == kept.end()) {
          state[asked] = nullptr;
          continue;
        }
        const Choices& choices = files.at(found->second);
        if (attribute.empty()) {
          state[asked] = &choices.contents[choices.content];
          continue;
        }
        const auto& set = choices.attributes[choices.attribute];
        const auto value = set.find(attribute);
        state[asked] = value == set.end() ? nullptr : &value->second;
      }
      check(state);
      ++states;
      // Counts like an odometer: a file's content moves first, then its attribute set, and when
      // both have wrapped to 0 the next file moves. One file with 3 contents and 2 attribute sets
      // gives 6 states.
      auto next = files.begin();
      while (next != files.end()) {
        Choices& choices = next->second;
        if (++choices.content < choices.contents.size()) break;
        choices.content = 0;
        if (++choices.attribute < choices.attributes.size()) break;
        choices.attribute = 0;
        ++next;
      }
      // Every file has wrapped, so all combinations were shown. If none of the names exists, this
      // comes after a single state of nulls.
      if (next == files.end()) break;
    }
    // Tested before the next change is applied, so that the round with all changes kept also runs.
    if (namesKept == pendingNames_.size()) break;
    Apply(kept, pendingNames_[namesKept]);
  }
  return states;
}

}  // namespace cheatfolio::testing
