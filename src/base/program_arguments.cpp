/*
 * Settles the command line before the program proper runs: no value means carry on, a number is
 * the exit code to end with. Help and version go to `out`, complaints to `err`. A single folder
 * becomes the working directory, so relative file names used later resolve inside it. Other
 * arguments get a message naming the first one out of place, then the usage line.
 */
#include "base/program_arguments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "base/program_version.h"
#include "base/quoted_name.h"

namespace cheatfolio {

namespace {

bool IsOneOf(std::string_view argument, std::string_view shortForm, std::string_view longForm) {
  return argument == shortForm || argument == longForm;
}

void WriteUsage(const ProgramAbout& about, std::ostream& stream) {
  stream << "Usage: " << about.name << " [FOLDER | -h | --help | -V | --version]\n";
}

// Enters `folder`, or says in one sentence why not and gives the exit code.
std::optional<int> EnterFolder(const ProgramAbout& about, const char* folder, std::ostream& err) {
  if (::chdir(folder) == 0) return std::nullopt;
  // Saved at once, since the stat and the stream writes below may change errno.
  const int error = errno;
  struct stat status {};
  err << about.name << ": ";
  // With a plain file `a`, the argument `a` ends here, while for `a/b` stat fails as well and the
  // ENOTDIR case below answers.
  if (::stat(folder, &status) == 0 && !S_ISDIR(status.st_mode)) {
    err << QuotedName(folder) << " is not a folder.\n";
    return kNoFolderCode;
  }
  if (error == ENOENT || error == ENOTDIR) {
    err << "there is no folder " << QuotedName(folder) << ".\n";
    return kNoFolderCode;
  }
  err << "could not enter the folder " << QuotedName(folder) << ": " << std::strerror(error) << ".\n";
  return error == EACCES || error == EPERM ? kFolderDeniedCode : kNoFolderCode;
}

}  // namespace

std::optional<int> AnswerArguments(const ProgramAbout& about, std::span<const char* const> arguments,
                                   std::ostream& out, std::ostream& err) {
  const std::string_view first = arguments.empty() ? std::string_view() : arguments[0];
  if (arguments.empty() || (first == "--" && arguments.size() == 1)) return std::nullopt;
  const bool help = IsOneOf(first, "-h", "--help");
  const bool version = IsOneOf(first, "-V", "--version");
  if ((help || version) && arguments.size() == 1) {
    if (help) {
      WriteUsage(about, out);
      out << about.summary << '\n';
    } else {
      out << about.name << ' ' << kProgramVersion << '\n';
    }
    out.flush();
    // The flush brings out a failed write, such as on a full disk, which then gives 1.
    return out ? 0 : 1;
  }
  // One folder, named plainly or after "--".
  const std::size_t folderAt = first == "--" ? 1 : 0;
  // `-- -x` enters a folder called -x; `-x` alone is taken as an option.
  const bool folder = !help && !version && arguments.size() == folderAt + 1 &&
                      (folderAt == 1 || !first.starts_with('-'));
  if (folder) return EnterFolder(about, arguments[folderAt], err);
  // The first argument that has no place: an unknown option, or any after -h, -V or a folder.
  const bool option = first.starts_with('-') && first != "--" && !help && !version;
  // `-x a` names -x, while `a b`, `-- a b` and `-h b` all name b.
  const std::string_view wrong =
      option ? first : arguments.size() > folderAt + 1 ? std::string_view(arguments[folderAt + 1]) : first;
  err << about.name << ": " << (option ? "unknown option " : "unexpected argument ") << '"' << EscapedName(wrong)
      << "\"\n";
  WriteUsage(about, err);
  return kWrongArgumentsCode;
}

}  // namespace cheatfolio
