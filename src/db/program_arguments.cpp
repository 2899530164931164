/*
 * Sorts a command line into three outcomes: run the program, answer a request on `out`, or refuse
 * with a message on `err`. Only the first argument can be a request, and only when it stands
 * alone.
 */
#include "db/program_arguments.h"

#include <ostream>
#include <string>

#include "db/program_version.h"
#include "db/quoted_name.h"

namespace cheatfolio {

namespace {

bool IsOneOf(std::string_view argument, std::string_view shortForm, std::string_view longForm) {
  return argument == shortForm || argument == longForm;
}

void WriteUsage(const ProgramAbout& about, std::ostream& stream) {
  stream << "Usage: " << about.name << " [-h | --help | -V | --version]\n";
}

}  // namespace

std::optional<int> AnswerArguments(const ProgramAbout& about, std::span<const char* const> arguments,
                                   std::ostream& out, std::ostream& err) {
  if (arguments.empty()) return std::nullopt;
  const std::string_view first = arguments[0];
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
    // Output may wait in a buffer, so a failed write can show only after the flush; it then gives
    // exit code 1.
    return out ? 0 : 1;
  }
  // The first argument that has no place: an unknown one, or any after -h or -V.
  const std::string_view wrong = help || version ? std::string_view(arguments[1]) : first;
  // After -h or -V even a known option is merely one argument too many: "-h -V" reports an
  // unexpected argument "-V", while "-x" alone is an unknown option.
  const bool option = wrong.starts_with('-') && !help && !version;
  err << about.name << ": " << (option ? "unknown option " : "unexpected argument ") << '"'
      << EscapedName(wrong) << "\"\n";
  WriteUsage(about, err);
  return kWrongArgumentsCode;
}

}  // namespace cheatfolio
