// The commands of cheatfolio-tool, each given its parsed command line. Each returns the exit
// code; a failed file operation ends it through the failure rule (FileFailure), which the
// caller turns into exit code 3. Reports and errors go to standard error (`err`, `report`):
// standard output carries only what export and print produce.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cheatfolio {

namespace tool_exit {
inline constexpr int kSuccess = 0;
// Problems found or reported: a damaged collection, a refused import, a cheat file not read.
inline constexpr int kProblems = 1;
inline constexpr int kWrongCommandLine = 2;
// A file could not be read or written, or the collection is in use.
inline constexpr int kFileFailed = 3;
}  // namespace tool_exit

inline constexpr const char* kToolName = "cheatfolio-tool";

// What the tool tells the user about a problem: "cheatfolio-tool: " and the sentence.
std::ostream& Tell(std::ostream& stream);

int CheckCommand(const std::string& file, std::ostream& report);

// clear-mark: the marks of an unfinished copy taken away, every scratch file kept.
int ClearMarkCommand(const std::string& file, std::ostream& err);

int ExportCommand(const std::string& file, std::ostream& out, std::ostream& err);

struct ImportOptions {
  std::string json;  // "-" for standard input
  std::string file;
  bool merge = false;
  // Without merge or replace a collection that holds games refuses the import.
  bool replace = false;
};
int ImportCommand(const ImportOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

struct ImportChtOptions {
  std::vector<std::string> chtFiles;
  std::string file;
  std::string system;     // empty: each file's folder name
  std::string filesFrom;  // a list of further cheat files, "-" for standard input; empty: none
  bool nullSeparated = false;  // the list's paths end in NUL rather than in a line end
  bool strict = false;
  bool split = false;    // continuation games for the cheats that do not fit
  bool rename = false;   // a name already taken gets " (SYSTEMS)", then " (2)" and so on
  bool verbose = false;  // every cheat left out named, not only the first three
};
int ImportChtCommand(const ImportChtOptions& options, std::istream& in, std::ostream& report);

// export-cht: one game as a cheat file on standard output, or every game into a folder.
struct ExportChtOptions {
  std::string name;  // the game; empty with `all`
  std::string all;   // the folder for every game; empty: one game
  std::string file;
};
int ExportChtCommand(const ExportChtOptions& options, std::ostream& out, std::ostream& err);

// An empty Game.dat and a CONFIG.GAM naming printout.txt in `folder` (the current one when
// empty), made under the collection's lock; refused, changing nothing, where either is there.
int InitCommand(const std::string& folder, std::ostream& err);

int PrintCommand(const std::string& name, const std::string& file, std::ostream& out, std::ostream& err);

// The print system's queues, one a line as prnsetup takes them ("lp:NAME"), the default marked
// " (default)"; none gives exit status 1.
int PrintersCommand(std::ostream& out, std::ostream& err);

// Each game that holds `text` (UTF-8), found as the game list's "/" finds it: a line of its
// name, where the text was first found and that line, separated by tabs.
int FindCommand(const std::string& text, const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace cheatfolio
