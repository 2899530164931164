// The command lines of the two screen programs, answered before the terminal is touched, and the
// one version that all three programs, their manual pages and the Debian changelog carry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/pty_process.h"

namespace cheatfolio {
namespace {

using testing::PtyProcess;
using testing::ReadBytes;

// The version in the first line of debian/changelog: "cheatfolio (1.1.0) unstable; ...".
std::string ChangelogVersion() {
  const std::string changelog = ReadBytes(std::string(CHEATFOLIO_SOURCE_DIR) + "/debian/changelog");
  const std::size_t open = changelog.find('(');
  const std::size_t close = changelog.find(')');
  // Without a "(", or with a ")" before it, the result is empty, which the caller can test. For
  // "cheatfolio (1.1.0) unstable" the brackets are at 11 and 17, so five characters from 12 are
  // taken.
  if (open == std::string::npos || close < open) return "";
  return changelog.substr(open + 1, close - open - 1);
}

struct Program {
  std::string name;
  std::string path;
  std::string summary;
};

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<Program>& ScreenPrograms() {
  static const std::vector<Program> programs = {
      {"cheatfolio", CHEATFOLIO_PROGRAM,
       "Browses, prints and edits the collection of video-game cheat codes in the current folder (Game.dat, "
       "printing to the port that CONFIG.GAM names) on an 80 x 25 text screen.\n"
       "Its keys, screens and files are told in its manual page: man cheatfolio.\n"},
      {"prnsetup", CHEATFOLIO_PRNSETUP,
       "Asks where cheatfolio's printouts go (a file or a printer device) and writes the answer to CONFIG.GAM "
       "in the current folder.\n"
       "The question and the file are told in its manual page: man prnsetup.\n"},
  };
  return programs;
}

// One command line and what it must give. SUMMARY and VERSION are marks in these texts too, and
// Filled replaces them for the program being run.
struct Answer {
  std::vector<std::string> arguments;
  int code;
  std::string out;  // "USAGE" stands for the usage line, "NAME" for the program's name
  std::string err;
};

// Replaces the marks one after another over the whole text, so a value put in early is searched
// for the later marks. That works because the search is case-sensitive: the "--version" in the
// usage line is not taken for VERSION. For prnsetup at version 1.1.0, "NAME VERSION\n" becomes
// "prnsetup 1.1.0\n".
std::string Filled(std::string text, const Program& program, const std::string& version) {
  const std::string usage = "Usage: " + program.name + " [-h | --help | -V | --version]\n";
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"USAGE", usage},
                                    {"SUMMARY", program.summary},
                                    {"VERSION", version},
                                    {"NAME", program.name}}) {
    // The search goes on behind the inserted value, so a value that contained its own mark could
    // not make the loop endless.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

TEST(ProgramArguments, AnsweredOnStandardStreamsWithoutTouchingTheTerminal) {
  const std::string version = ChangelogVersion();
  // Stops here when no version was found, as the expected version lines would otherwise be built
  // from an empty text.
  ASSERT_FALSE(version.empty());
  // Help and version are answered only when they stand alone: with a second argument, that
  // argument is the one named in the error, and standard output stays empty.
  const std::vector<Answer> answers = {
      {{"-h"}, 0, "USAGESUMMARY", ""},
      {{"--help"}, 0, "USAGESUMMARY", ""},
      {{"-V"}, 0, "NAME VERSION\n", ""},
      {{"--version"}, 0, "NAME VERSION\n", ""},
      {{"--colour"}, 64, "", "NAME: unknown option \"--colour\"\nUSAGE"},
      {{"-x"}, 64, "", "NAME: unknown option \"-x\"\nUSAGE"},
      {{"Game.dat"}, 64, "", "NAME: unexpected argument \"Game.dat\"\nUSAGE"},
      {{"--help", "now"}, 64, "", "NAME: unexpected argument \"now\"\nUSAGE"},
      {{"-V", "--help"}, 64, "", "NAME: unexpected argument \"--help\"\nUSAGE"},
      // A name from the command line reaches standard error escaped.
      {{"\x1b]2;x\a"}, 64, "", "NAME: unexpected argument \"\\033]2;x\\007\"\nUSAGE"},
  };
  for (const Program& program : ScreenPrograms()) {
    for (const Answer& answer : answers) {
      // The leading :: is needed because cheatfolio::testing hides the testing namespace of
      // GoogleTest here.
      SCOPED_TRACE(program.name + " " + ::testing::PrintToString(answer.arguments));
      // A new folder for each run keeps the emptiness check below from seeing files of an earlier
      // one.
      testing::ScratchFolder folder;
      PtyProcess run(program.path, folder.Path(), nullptr, answer.arguments);
      EXPECT_EQ(run.WaitForEnd(), answer.code);
      EXPECT_EQ(run.StandardOutput(), Filled(answer.out, program, version));
      EXPECT_EQ(run.StandardError(), Filled(answer.err, program, version));
      EXPECT_EQ(run.TerminalOutput(), "");
      EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
  }
}

// The changelog is the reference. Only the tool is run here, since the test above already compares
// the version answers of both screen programs with it.
TEST(ProgramArguments, OneVersionEverywhere) {
  const std::string version = ChangelogVersion();
  testing::ScratchFolder folder;
  PtyProcess tool(CHEATFOLIO_TOOL, folder.Path(), nullptr, {"--version"});
  EXPECT_EQ(tool.WaitForEnd(), 0);
  EXPECT_EQ(tool.StandardOutput(), "cheatfolio-tool " + version + "\n");
  for (const auto& [page, title] : {std::pair{"cheatfolio", "CHEATFOLIO"}, std::pair{"prnsetup", "PRNSETUP"},
                                     std::pair{"cheatfolio-tool", "CHEATFOLIO-TOOL"}}) {
    const std::string text = ReadBytes(std::string(CHEATFOLIO_BINARY_DIR) + "/man/" + page + ".1");
    // The whole title line is compared, so a change to the date in a manual page has to be made
    // here as well.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              ".TH " + std::string(title) + " 1 2026-12-23 \"Cheatfolio " + version + "\" \"User Commands\"");
  }
}

}  // namespace
}  // namespace cheatfolio
