// init: a new collection in a folder, ready for cheatfolio: an empty Game.dat and a CONFIG.GAM
// that sends printouts to printout.txt.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string_view>

#include "base/quoted_name.h"
#include "collection/collection.h"
#include "db/durable_io.h"
#include "db/failure.h"
#include "db/file_names.h"
#include "db/record_file.h"
#include "base/system_calls.h"
#include "tool/commands.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kFirstPort = "printout.txt\r\n";

bool Exists(const std::string& path) {
  struct stat info {};
  return Sys().lstat(path.c_str(), &info) == 0;
}

// Creates `path`, which must not exist, holding `bytes`; a file it could not fill is removed.
void CreateFile(const std::string& path, std::string_view bytes) {
  Descriptor out(Sys().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  StopOnOsError(out.Get() < 0, path, FileOp::kCreate);
  RemoveUnlessKept unfinished(path);
  WriteExactly(out.Get(), bytes.data(), bytes.size(), 0, path);
  out.Close(path);
  unfinished.Keep();
}

std::string PathIn(const std::string& folder, const char* name) {
  return folder.empty() ? std::string(name) : folder + "/" + name;
}

}  // namespace

int InitCommand(const std::string& folder, std::ostream& err) {
  // A folder named that is not there yet is made (one level, as mkdir does).
  if (!folder.empty() && !Exists(folder)) StopOnOsError(::mkdir(folder.c_str(), 0777) != 0, folder, FileOp::kCreate);
  const std::string gameFile = PathIn(folder, kGameFileName);
  const std::string configFile = PathIn(folder, kConfigFileName);
  // Held as a run of cheatfolio holds it, so that none starts in the folder meanwhile.
  Collection collection;
  collection.Open(gameFile, folder.empty() ? "." : folder, Collection::Use::kChange);
  // As cheatfolio finds its files: in any case.
  for (const std::string& file : {gameFile, configFile}) {
    const std::string existing = ExistingNameFor(file);
    if (!Exists(existing)) continue;
    Tell(err) << QuotedName(existing) << " is there already; init makes a collection only where there is "
              << "neither a Game.dat nor a CONFIG.GAM, and has changed nothing.\n";
    return tool_exit::kProblems;
  }
  CreateFile(gameFile, "");
  try {
    CreateFile(configFile, kFirstPort);
  } catch (const FileFailure&) {
    Sys().unlink(gameFile.c_str());
    throw;
  }
  return tool_exit::kSuccess;
}

}  // namespace cheatfolio
