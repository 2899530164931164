// The built cheatfolio-tool: its help and its answer to a wrong command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/program_version.h"
#include "support/pty_run.h"
#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::ToolRun;

// Both tests start the program through here; `args` leaves out the program's own name, so an empty
// list is a run without a command.
ToolRun RunBinary(const std::vector<std::string>& args) { return testing::RunToolProgram(args); }

TEST(ToolCommandLine, Help) {
  const ToolRun help = RunBinary({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  // The line break, the indent and the blank after the name tie each match to the start of a line
  // in the command list. "\n  import " can't be met by the import-cht line, where a "-" follows
  // the name.
  for (const char* command : {"\n  check ", "\n  export ", "\n  import ", "\n  import-cht ", "\n  init ", "\n  print "}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
  // One string serves the general help and the help of export and import, so the three must word
  // the note alike. It is looked for unbroken: a line break inside it would fail the test.
  const std::string lengthNote = "not the bytes a record keeps behind a line's length";
  EXPECT_NE(help.out.find(lengthNote), std::string::npos);
  for (const char* command : {"export", "import"}) {
    const ToolRun commandHelp = RunBinary({command, "--help"});
    EXPECT_EQ(commandHelp.code, 0);
    EXPECT_NE(commandHelp.out.find("Usage: cheatfolio-tool " + std::string(command)), std::string::npos);
    EXPECT_NE(commandHelp.out.find(lengthNote), std::string::npos) << command;
  }
  // The whole output is compared, with its single line break; the number comes from the header, so
  // a new version needs no change here.
  const ToolRun version = RunBinary({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("cheatfolio-tool ") + kProgramVersion + "\n");
}

// Every line starts with the tool's name; an unknown command is named, and each message says
// which help to read.
TEST(ToolCommandLine, AWrongCommandLineIsExitCode2) {
  testing::ScratchFolder folder;
  // Without a known command the message is a single line that ends in this pointer to the general
  // help. Once the command is known, a second line names that command's own help instead.
  const std::string listed = "\"cheatfolio-tool --help\" lists the commands.\n";
  // Each case is the arguments and the whole of standard error. With "--merge dance x.json" the
  // option is passed over and "dance" is the word reported as the command. The escape byte 0x1b
  // must come out as the four characters \033 (its octal form), so the message carries no raw
  // control byte.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } wrong[] = {
      {{}, "cheatfolio-tool: a command is required; " + listed},
      {{"frobnicate"}, "cheatfolio-tool: unknown command \"frobnicate\"; " + listed},
      {{"--merge", "dance", "x.json"}, "cheatfolio-tool: unknown command \"dance\"; " + listed},
      {{"check", "--fast"},
       "cheatfolio-tool: The following argument was not expected: --fast\n"
       "cheatfolio-tool: \"cheatfolio-tool check --help\" tells more.\n"},
      {{"check", "a.dat", "b.dat"},
       "cheatfolio-tool: The following argument was not expected: b.dat\n"
       "cheatfolio-tool: \"cheatfolio-tool check --help\" tells more.\n"},
      {{"print"}, "cheatfolio-tool: NAME is required\ncheatfolio-tool: \"cheatfolio-tool print --help\" tells more.\n"},
      {{"import"}, "cheatfolio-tool: JSON is required\ncheatfolio-tool: \"cheatfolio-tool import --help\" tells more.\n"},
      {{"import", "--merge", "--replace", "x.json"},
       "cheatfolio-tool: --merge excludes --replace\n"
       "cheatfolio-tool: \"cheatfolio-tool import --help\" tells more.\n"},
      {{"init", "a", "b"},
       "cheatfolio-tool: The following argument was not expected: b\n"
       "cheatfolio-tool: \"cheatfolio-tool init --help\" tells more.\n"},
      {{"import-cht", "Game.dat"},
       "cheatfolio-tool: a cheat file (FILE.cht) or --files-from is required\n"
       "cheatfolio-tool: \"cheatfolio-tool import-cht --help\" tells more.\n"},
      {{"export-cht"},
       "cheatfolio-tool: NAME (or --all FOLDER) is required\n"
       "cheatfolio-tool: \"cheatfolio-tool export-cht --help\" tells more.\n"},
      {{"export-cht", "DOOM", "a.dat", "b.dat"},
       "cheatfolio-tool: ARGUMENTS: only NAME and FILE may be named\n"
       "cheatfolio-tool: \"cheatfolio-tool export-cht --help\" tells more.\n"},
      {{"export-cht", "--all", "out", "DOOM", "a.dat"},
       "cheatfolio-tool: ARGUMENTS: with --all only FILE may be named\n"
       "cheatfolio-tool: \"cheatfolio-tool export-cht --help\" tells more.\n"},
      {{"import-cht", "a.cht", "one.dat", "two.dat"},
       "cheatfolio-tool: FILE: only one collection may be named (cheat files end in .cht): one.dat and two.dat\n"
       "cheatfolio-tool: \"cheatfolio-tool import-cht --help\" tells more.\n"},
      {{"check", "a.dat", "\x1b[2J"},
       "cheatfolio-tool: The following argument was not expected: \\033[2J\n"
       "cheatfolio-tool: \"cheatfolio-tool check --help\" tells more.\n"},
      {{"import-cht", "a.cht", "--system"},
       "cheatfolio-tool: --system: 1 required TEXT missing\n"
       "cheatfolio-tool: \"cheatfolio-tool import-cht --help\" tells more.\n"},
  };
  for (const auto& [args, err] : wrong) {
    const ToolRun run = RunBinary(args);
    // The leading "::" is needed: inside this namespace a plain `testing` is cheatfolio::testing,
    // which holds the helpers, not GoogleTest's.
    EXPECT_EQ(run.code, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, err);
  }
  // Looked at once, after all the runs: a refused command must leave nothing behind, such as the
  // "out" folder of export-cht --all or a collection from init.
  EXPECT_EQ(testing::FolderEntries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace cheatfolio
