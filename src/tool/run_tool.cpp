/*
 * Turns the tool's arguments into one command call and an exit code. RunCheatfolioTool catches
 * exhausted memory around RunCommandLine, which defines the commands, checks the command word,
 * parses, and hands the filled CommandLine to RunCommand. The parser writes straight into that
 * struct, and callbacks sort the positional arguments of import-cht and export-cht during the
 * parse, so a wrong mix of them still counts as a wrong command line. A file failure thrown by a
 * command becomes its message and exit code here. A new command needs an entry in both
 * DefineCommands and RunCommand.
 */
#include "tool/tool.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <new>
#include <optional>
#include <ostream>

#include "db/failure.h"
#include "base/program_version.h"
#include "base/quoted_name.h"
#include "tool/commands.h"

namespace cheatfolio {

namespace {

constexpr const char* kFileHelp =
    "The collection; Game.dat in the current folder when left out (GAME.DAT and other cases are "
    "found too)";

// Shown in the general help and in the footers of export and import, so the wording has to suit
// all three places.
constexpr const char* kLengthNote =
    "JSON carries each line's text, not the bytes a record keeps behind a line's length, so an "
    "export followed by an import gives back the same games but not always the same bytes.";

// The exit statuses are also listed above RunCheatfolioTool in tool.h; a change to one list has to
// be made in the other.
constexpr const char* kFooter =
    "Commands that change the collection take its lock (they are refused while cheatfolio runs "
    "on it) and replace Game.dat crash-safely through Deter.pee in its folder, as cheatfolio does.\n"
    "Exit status: 0 success; 1 problems found or reported; 2 wrong command line; 3 a file could "
    "not be read or written, the collection is in use, or memory ran out.";

// The parsed command line of every command; only the chosen command's part is used.
struct CommandLine {
  // Bound to the FILE argument of check, clear-mark, export, print and find alike. They can share
  // it because a command line runs just one command. The import and export-cht commands keep their
  // file in their own options.
  std::string file;
  std::string folder;
  std::string name;
  std::string text;
  ImportOptions import;
  ImportChtOptions importCht;
  // The arguments as typed, in their order; SortChtArguments moves them into importCht once the
  // command is parsed, and the command itself is not given this list.
  std::vector<std::string> chtArguments;
  ExportChtOptions exportCht;
  // NAME and FILE as typed. Which of them may appear depends on --all, so SortExportChtArguments
  // tells them apart after the parse.
  std::vector<std::string> exportChtArguments;
};

bool EndsInCht(const std::string& argument) {
  // Without this test the subtraction below would wrap around for a shorter argument and substr
  // would throw.
  if (argument.size() < 4) return false;
  std::string end = argument.substr(argument.size() - 4);
  // Folds A to Z only, by hand, so the result does not depend on the locale: "GAME.CHT" ends in
  // ".cht" as well.
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".cht";
}

// Cheat files end in .cht; at most one other argument is the collection.
void SortChtArguments(CommandLine& line) {
  // The collection may stand anywhere among the cheat files: a.cht Game.dat b.CHT gives the cheat
  // files a.cht and b.CHT and the collection Game.dat.
  for (const std::string& argument : line.chtArguments) {
    if (EndsInCht(argument)) {
      line.importCht.chtFiles.push_back(argument);
    } else if (line.importCht.file.empty()) {
      line.importCht.file = argument;
    } else {
      throw CLI::ValidationError("FILE", "only one collection may be named (cheat files end in .cht): " +
                                             line.importCht.file + " and " + argument);
    }
  }
  // A list from --files-from is enough by itself. A collection alone is refused here, since there
  // would be nothing to import.
  if (line.importCht.chtFiles.empty() && line.importCht.filesFrom.empty()) {
    throw CLI::RequiredError("a cheat file (FILE.cht) or --files-from");
  }
}

// NAME [FILE], or with --all only [FILE].
void SortExportChtArguments(CommandLine& line) {
  std::vector<std::string>& arguments = line.exportChtArguments;
  // With --all the folder takes the place of NAME, which leaves only FILE: two arguments are then
  // one too many, and without --all three are.
  const std::size_t most = line.exportCht.all.empty() ? 2 : 1;
  if (arguments.size() > most) {
    throw CLI::ValidationError("ARGUMENTS", line.exportCht.all.empty() ? "only NAME and FILE may be named"
                                                                       : "with --all only FILE may be named");
  }
  if (line.exportCht.all.empty()) {
    if (arguments.empty()) throw CLI::RequiredError("NAME (or --all FOLDER)");
    line.exportCht.name = arguments.front();
    // Taking NAME out moves FILE to the front, so the line after this block serves both forms.
    // From TETRIS Game.dat it finds Game.dat; from TETRIS alone it finds nothing, and the file
    // stays empty, which means the default collection.
    arguments.erase(arguments.begin());
  }
  if (!arguments.empty()) line.exportCht.file = arguments.front();
}

// Declares every command and its options. The options and callbacks hold references into `line`,
// so it must stay where it is until the parse is over.
void DefineCommands(CLI::App& app, CommandLine& line) {
  app.description("Makes, checks, exports, imports, searches and prints a Cheatfolio collection (Game.dat).");
  // A command starts out with its parent's footer, so each one below sets its own; one without
  // would repeat this text in its help.
  app.footer(std::string(kLengthNote) + "\n" + kFooter + "\n");
  app.set_version_flag("-V,--version", std::string(kToolName) + " " + kProgramVersion);
  // Exactly one command must be given. RunCommand relies on this when it takes the first parsed
  // command without looking whether there is one.
  app.require_subcommand(1);
  // These keys are the words CLI11 uses in its help. The commands share the formatter of the app,
  // so their help pages use the new words too.
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.get_formatter()->label("SUBCOMMANDS", "COMMANDS");
  app.get_formatter()->label("Subcommands", "Commands");

  CLI::App* check = app.add_subcommand("check", "Report what is wrong with a collection, game by game");
  check->footer("Exit status 0 for a sound file, 1 when a problem was found.\n");
  check->add_option("FILE", line.file, kFileHelp);

  CLI::App* clearMark = app.add_subcommand("clear-mark", "Take away the mark of a copy an earlier run left unfinished");
  clearMark->footer("For a collection that every command refuses because it carries the mark of an unfinished "
                    "copy that no scratch file proves. Takes away the mark on the collection's real file (its "
                    "attribute user.cheatfolio.copy) and Deter.pee.copy beside Deter.pee where it is the user's "
                    "own, and tells which; Deter.pee, which may hold the change, and the collection are left as "
                    "they are. Look at both first.\n");
  clearMark->add_option("FILE", line.file, kFileHelp);

  CLI::App* exportJson = app.add_subcommand("export", "Write the collection as JSON to standard output");
  exportJson->footer(std::string("An array of objects with the strings name, company, type and systems and the "
                                 "arrays of lines codes and description (their trailing empty lines left out), "
                                 "in UTF-8. ") + kLengthNote + "\n");
  exportJson->add_option("FILE", line.file, kFileHelp);

  CLI::App* import = app.add_subcommand("import", "Make the collection from JSON, or add JSON's games to it");
  import->footer(std::string("Without --merge or --replace the collection must be empty or missing: a plain "
                             "import into one that holds games is refused. "
                             "Names are upper-cased and the games sorted by name. A text that code page 437 "
                             "cannot write, a line or field of more than 78 characters, or a page of more than "
                             "25 lines refuses the whole import, and nothing is written. A missing collection "
                             "is created. ") + kLengthNote + "\n");
  CLI::Option* merge = import->add_flag("--merge", line.import.merge,
                                        "Add the games to the collection; a name it already holds refuses "
                                        "the import");
  CLI::Option* replace = import->add_flag("--replace", line.import.replace,
                                          "Replace the collection, whatever games it holds");
  // Giving both flags is an error of the parse, so ImportCommand is never called with both set.
  // With neither, the import is the plain one that the footer describes.
  merge->excludes(replace);
  import->add_option("JSON", line.import.json, "The games as export writes them; - for standard input")->required();
  import->add_option("FILE", line.import.file, kFileHelp);

  CLI::App* importCht = app.add_subcommand("import-cht", "Add one game from each cheat file");
  importCht->footer(
      "Each game is named after its file, without the extension, in upper case; its cheats fill the codes "
      "page and then the description page, a wrapped cheat's further lines indented by two blanks; a code "
      "alone as \"(no description): CODE\", a description alone that holds \": \" followed by \" (no code)\". "
      "The keys of a memory-address cheat are written as ADDRESS=VALUE WIDTH and what else the file says of "
      "it, in hexadecimal, in the code's place or after the code between braces (see the manual page). Lines "
      "that cannot be read are skipped and noted; a file that yields no cheat, cannot be opened or is not a "
      "plain file is not imported. What does not fit, characters stored as ?, files that are not imported "
      "and names already taken are reported, with exit status 1. All the files go into the collection in one "
      "rewrite. A missing collection is created.\n");
  importCht->add_option("--system", line.importCht.system,
                        "The games' systems (default: the name of the folder holding each file)");
  importCht->add_flag("--strict", line.importCht.strict,
                      "Write nothing when any file cannot be read or is named as a game already held");
  importCht->add_flag("--split", line.importCht.split,
                      "Put the cheats that do not fit on continuation games named \"NAME (2/5)\" and so on; names cut to "
                      "the same 78 characters are told apart as \"NAME~2\"");
  importCht->add_flag("--rename", line.importCht.rename,
                      "Import a game whose name is taken as \"NAME (SYSTEMS)\", then \"NAME (SYSTEMS) (2)\" and so on");
  importCht->add_flag("--verbose", line.importCht.verbose,
                      "Name every cheat that did not fit or holds a ?, not only the first three");
  importCht->add_option("--files-from", line.importCht.filesFrom,
                        "Also import the cheat files listed in LIST, one path a line (LF or CR LF); - for standard input")
      ->type_name("LIST");
  importCht->add_flag("-0,--null", line.importCht.nullSeparated,
                      "The paths of --files-from end in NUL, not in a line end (find -print0)");
  importCht->add_option("FILES", line.chtArguments, "The cheat files (FILE.cht ...) and, once, the collection");
  // Runs inside app.parse, after this command's arguments are stored. What SortChtArguments throws
  // is a CLI::ParseError, so it takes the same way out as the parser's own errors.
  importCht->callback([&line] { SortChtArguments(line); });

  CLI::App* exportCht = app.add_subcommand("export-cht", "Write a game as a cheat file, or every game into a folder");
  exportCht->footer(
      "export-cht NAME [FILE] writes the game NAME (upper-cased; the first of that name) as a cheat file on standard "
      "output; --all FOLDER writes every game to FOLDER/NAME.cht, with /, NUL, control characters and a "
      "leading . made _, and \" (2)\" for a second game of the same file name; a game split by import-cht "
      "--split comes back as one file. Each \"DESCRIPTION: CODE\" line of the pages (with its indented "
      "continuation lines) is a cheat with its description and code, and an address text every key of a "
      "memory-address cheat, all with enable = false; a quote is written &quot;. A file that is there already is never "
      "overwritten: its game is reported and left out, with exit status 1. No game of that name gives exit "
      "status 1.\n");
  exportCht->add_option("--all", line.exportCht.all, "Write every game into FOLDER, made when missing")
      ->type_name("FOLDER");
  exportCht->add_option("ARGUMENTS", line.exportChtArguments, "NAME (not with --all), then the collection FILE");
  // Like the callback of import-cht, this has to wait for the parse: whether the first argument is
  // NAME is known only when --all has been seen, and that may come after it.
  exportCht->callback([&line] { SortExportChtArguments(line); });

  CLI::App* init = app.add_subcommand("init", "Make a new, empty collection, ready for cheatfolio");
  init->footer("Makes an empty Game.dat and a CONFIG.GAM that sends printouts to printout.txt (prnsetup "
               "changes that), in FOLDER, under the collection's lock. Where either file is there already, "
               "in any case, it is refused with exit status 1 and nothing is changed. A FOLDER that is not "
               "there is made.\n");
  init->add_option("FOLDER", line.folder, "The folder; the current one when left out");

  CLI::App* print = app.add_subcommand("print", "Write one game's printout to standard output");
  print->footer("Exactly as cheatfolio prints it: 65 lines ending in CR LF, the fields in code page 437. "
                "The name is upper-cased; of several games of that name the first is printed; no game "
                "of that name gives exit status 1.\n");
  print->add_option("NAME", line.name, "The game's name")->required();
  print->add_option("FILE", line.file, kFileHelp);

  CLI::App* printers = app.add_subcommand("printers", "List the print system's queues, the default marked");
  printers->footer("One line a queue, as prnsetup takes it: lp:NAME (lp:NAME/INSTANCE for an instance of "
                   "lpoptions), \" (default)\" behind the default destination, the one PRN and LPT1 to LPT3 "
                   "print to. The print system is the one lp uses (CUPS_SERVER, client.conf). No queue gives "
                   "exit status 1; no print system that answers, exit status 3.\n");

  CLI::App* find = app.add_subcommand("find", "List the games that hold a text, as cheatfolio's / finds them");
  find->footer("The text is sought in each game's name, company, type, systems and every line of both pages, "
               "with a to z matching A to Z and every other character only itself. Each game that holds it "
               "gives one line on standard output: its name, where the text was first found (name, company, "
               "type, systems, codes N or description N) and that line, separated by tabs, in UTF-8 with "
               "control characters escaped. No game that holds it gives exit status 1.\n");
  // A CLI11 check returns an empty string to accept and a message to refuse. It is needed because
  // required() is satisfied by an empty argument, as in find "".
  find->add_option("TEXT", line.text, "The text to look for")->required()->check([](const std::string& text) {
    return text.empty() ? std::string("must not be empty") : std::string();
  });
  find->add_option("FILE", line.file, kFileHelp);
}

int RunCommand(const CLI::App& app, const CommandLine& line, std::istream& in, std::ostream& out,
               std::ostream& err) {
  // Called without a filter, get_subcommands gives the commands that were parsed, not all that are
  // defined.
  const CLI::App* chosen = app.get_subcommands().front();
  const std::string& command = chosen->get_name();
  if (command == "check") return CheckCommand(line.file, err);
  if (command == "clear-mark") return ClearMarkCommand(line.file, err);
  if (command == "export") return ExportCommand(line.file, out, err);
  if (command == "import") return ImportCommand(line.import, in, out, err);
  if (command == "import-cht") return ImportChtCommand(line.importCht, in, err);
  if (command == "export-cht") return ExportChtCommand(line.exportCht, out, err);
  if (command == "init") return InitCommand(line.folder, err);
  if (command == "find") return FindCommand(line.text, line.file, out, err);
  if (command == "printers") return PrintersCommand(out, err);
  // print is the one command not tested by name, so a command that is defined but not added above
  // would end up here and run as print.
  return PrintCommand(line.name, line.file, out, err);
}

// Every line of a wrong command line's message starts with the tool's name, and the last says
// where to read more. The parser's words may quote an argument: its control bytes are escaped.
std::string WrongCommandLine(const CLI::App& app, const std::string& what) {
  // Names the command as far as it was recognised, so that the hint leads to the right help: after
  // a mistake in import it quotes the tool's name followed by "import --help".
  std::string help = kToolName;
  for (const CLI::App* chosen : app.get_subcommands()) help += " " + chosen->get_name();
  return std::string(kToolName) + ": " + EscapedName(what) + "\n" + kToolName + ": \"" + help +
         " --help\" tells more.\n";
}

// The first word of the command line that is not an option names the command; one the tool
// does not have is named back rather than taken for an argument.
std::optional<std::string> CommandProblem(const CLI::App& app, const std::vector<std::string>& args) {
  // Runs before the parse, so that a mistyped command is named as such instead of as a stray
  // argument. Returning nothing means only that the command word is in order; the parser still
  // judges the rest.
  const std::string listed = std::string("\"") + kToolName + " --help\" lists the commands.";
  if (args.empty()) return "a command is required; " + listed;
  for (const std::string& arg : args) {
    // Options before the command are left to the parser. With -V alone the loop finds no word and
    // the version is printed, but -V followed by an unknown word is refused for that word.
    if (arg.starts_with('-')) continue;
    const auto named = [&arg](const CLI::App* command) { return command->check_name(arg); };
    // With a filter, get_subcommands searches the defined commands, which is what is needed here,
    // as nothing has been parsed yet.
    if (!app.get_subcommands(std::function<bool(const CLI::App*)>(named)).empty()) return std::nullopt;
    return "unknown command " + QuotedName(arg) + "; " + listed;
  }
  return std::nullopt;
}

}  // namespace

// Begins a message with the tool's name and returns the stream, so that the caller can go on
// writing to it. It stands outside the unnamed namespace because the commands in other files use
// it.
std::ostream& Tell(std::ostream& stream) { return stream << kToolName << ": "; }

namespace {

int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  CLI::App app;
  app.name(kToolName);
  CommandLine line;
  // Has to come before CommandProblem, which looks the command word up among the commands defined
  // here.
  DefineCommands(app, line);
  // Takes the place of CLI11's own error text; app.exit calls it below when the parse has failed.
  app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
    return WrongCommandLine(*failed, error.what());
  });
  if (const std::optional<std::string> problem = CommandProblem(app, args)) {
    Tell(err) << *problem << '\n';
    return tool_exit::kWrongCommandLine;
  }
  // The parser expects the program's name first, as main receives it. The other pointers borrow
  // from `args`, which outlives the parse.
  std::vector<const char*> argv = {kToolName};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    // A request for help or the version arrives as a ParseError too, with code 0, and is printed
    // to `out`. The parser's other codes, such as 106 for a missing required argument, all become
    // the one status for a wrong command line.
    const int code = app.exit(error, out, err);
    return code == 0 ? tool_exit::kSuccess : tool_exit::kWrongCommandLine;
  }
  int code = tool_exit::kSuccess;
  try {
    code = RunCommand(app, line, in, out, err);
  } catch (const FileFailure& failure) {
    // Pushes out what the command has already written, so that on a terminal the message follows
    // it.
    out.flush();
    err << FailureSentence(failure, kToolName) << '\n';
    return tool_exit::kFileFailed;
  }
  // A buffered write may fail only when it is flushed, for instance on a full disk, so the stream
  // is tested after the flush. A failure replaces whatever code the command returned: an export
  // cut short must not report success.
  out.flush();
  if (!out) {
    Tell(err) << "could not write \"standard output\".\n";
    return tool_exit::kFileFailed;
  }
  return code;
}

}  // namespace

int RunCheatfolioTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err) {
  // Memory run out anywhere, in the parsing of the command line too, ends the command as a file
  // that cannot be written does.
  try {
    // File failures are already turned into a code inside this call; std::bad_alloc matches none
    // of the handlers there and arrives here.
    return RunCommandLine(args, in, out, err);
  } catch (const std::bad_alloc&) {
    out.flush();
    err << OutOfMemorySentence(kToolName) << '\n';
    return tool_exit::kFileFailed;
  }
}

}  // namespace cheatfolio
