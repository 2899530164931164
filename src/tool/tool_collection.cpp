/*
 * Locates a collection, looks names up in it, and opens it for reading or for a change. A command
 * gets a CollectionPlace from PlaceOf and builds a CollectionRead or a CollectionChange from it,
 * whose constructor opens the collection and passes on its notices. System calls go through Sys(),
 * and their failures are thrown by StopOnOsError, so callers see no error codes.
 */
#include "tool/tool_collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "base/quoted_name.h"
#include "db/durable_io.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/file_names.h"
#include "db/record_file.h"
#include "base/system_calls.h"
#include "tool/commands.h"
#include "tool/field_text.h"

namespace cheatfolio {


CollectionPlace PlaceOf(const std::string& file) {
  const std::string named = file.empty() ? std::string(kGameFileName) : file;
  CollectionPlace place;
  place.gameFile = ExistingNameFor(named);
  place.folder = FolderOf(place.gameFile);
  // A bare name keeps a bare scratch name, without "./" in front; for games/Game.dat it is
  // games/Deter.pee.
  place.scratchFile = place.folder == "." ? std::string(kScratchFileName) : place.folder + "/" + kScratchFileName;
  return place;
}

bool CollectionExists(const CollectionPlace& place) {
  struct stat info {};
  // lstat looks at the link itself, so a symbolic link counts as existing even when its target is
  // gone.
  return Sys().lstat(place.gameFile.c_str(), &info) == 0;
}

std::optional<Line78> NameToFind(const std::string& name) {
  const std::optional<std::string> stored = Utf8ToField(name);
  // The length is taken after the conversion, in stored bytes: an é is two bytes in UTF-8 but
  // counts as one here.
  if (!stored || stored->size() > kLineCapacity) return std::nullopt;
  Line78 wanted = MakeLine(*stored);
  UpcaseText(wanted);
  return wanted;
}

std::optional<RecordNumber> FindNamedGame(const NameIndex& names, const Line78& wanted) {
  return names.FirstNamed(wanted);
}

int NoGameNamed(const CollectionPlace& place, const std::string& name, std::ostream& err) {
  Tell(err) << "no game in " << QuotedName(place.gameFile) << " is named " << QuotedName(name) << ".\n";
  return tool_exit::kProblems;
}

std::string ReadWholeFile(const std::string& path) {
  Descriptor in(Sys().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
  StopOnOsError(in.Get() < 0, path, FileOp::kOpen);
  return ReadToEnd(in.Get(), path);
}

std::string ReadToEnd(int fd, const std::string& path) {
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    // read, not pread: the file may be a pipe (/dev/stdin, a process substitution).
    const ssize_t n = Sys().read(fd, buffer, sizeof buffer);
    // Must come before the append, where a negative count would turn into a huge size.
    StopOnOsError(n < 0, path, FileOp::kRead);
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

void TellNotices(const Collection& collection, std::ostream& err) {
  for (const std::string& notice : collection.Notices()) Tell(err) << notice << '\n';
}

CollectionRead::CollectionRead(const CollectionPlace& place, std::ostream& err) {
  collection_.Open(place.gameFile, place.folder, Collection::Use::kRead);
  TellNotices(collection_, err);
  OpenRecordFile(collection_.GameFile());
}

CollectionChange::CollectionChange(const CollectionPlace& place, std::ostream& err) : place_(place) {
  collection_.Open(place_.gameFile, place_.folder, Collection::Use::kChange);
  TellNotices(collection_, err);
}

RecordReader CollectionChange::Records() const {
  return RecordReader(collection_.RealFile(), place_.gameFile, RecordReader::Missing::kIsEmpty);
}

void CollectionChange::Write(const RecordSource& next) {
  bool created = false;
  // Where the opening resolved it, which is where the change opens it.
  const std::string& real = collection_.RealFile();
  if (!CollectionExists(place_)) {
    // O_EXCL makes the call fail if the file has appeared meanwhile, so `created` is set only for
    // a file made here and the unlink below cannot remove another's.
    const int fd = Sys().open(real.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    StopOnOsError(fd < 0, place_.gameFile, FileOp::kCreate);
    // On Linux the descriptor is closed even when close reports EINTR, so that is not taken as a
    // failure.
    StopOnOsError(Sys().close(fd) != 0 && errno != EINTR, place_.gameFile, FileOp::kClose);
    created = true;
  }
  try {
    collection_.ReplaceAllGames(next);
  } catch (const FileFailure&) {
    if (created) Sys().unlink(real.c_str());
    throw;
  }
  // Reached only after a successful change; a failed one leaves by the throw above and does not
  // erase the scratch file here.
  EraseRecordFile(collection_.ScratchFile());
}

}  // namespace cheatfolio
