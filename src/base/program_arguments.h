// How cheatfolio and prnsetup answer a command line before they take over the terminal: both
// run in the current folder or in the one named, and tell what they are and which version on
// request.
#pragma once

#include <sysexits.h>

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace cheatfolio {

// The exit code of a command line the program does not take: the usage code of sysexits.h, 64
// (2 already means a missing file).
inline constexpr int kWrongArgumentsCode = EX_USAGE;
// A folder named on the command line that is not there, or is no folder (sysexits.h's 66).
inline constexpr int kNoFolderCode = EX_NOINPUT;
// A folder named on the command line that the user may not enter (sysexits.h's 77).
inline constexpr int kFolderDeniedCode = EX_NOPERM;

struct ProgramAbout {
  std::string_view name;
  // What the program does and the files it uses, and where the manual is: two sentences.
  std::string_view summary;
};

// Nothing when the program runs: without arguments in the current folder, or with one FOLDER
// (after "--" too, for a name that starts with "-") in that folder, which it has entered, as if
// started there. Otherwise the exit code the program ends with at once: 0 after -h or --help
// (the usage line and the summary on `out`) or -V or --version (the name and version on `out`);
// kNoFolderCode or kFolderDeniedCode after one sentence on `err` when FOLDER cannot be entered;
// kWrongArgumentsCode for anything else, after one line naming the argument and the usage line
// on `err`.
std::optional<int> AnswerArguments(const ProgramAbout& about, std::span<const char* const> arguments,
                                   std::ostream& out, std::ostream& err);

}  // namespace cheatfolio
