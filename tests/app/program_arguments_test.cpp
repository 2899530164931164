// The command lines of the two screen programs, answered before the terminal is touched, and the
// one version that all three programs, their manual pages and the Debian changelog carry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <set>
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

const std::vector<Program>& ScreenPrograms() {
  static const std::vector<Program> programs = {
      {"cheatfolio", CHEATFOLIO_PROGRAM,
       "Browses, prints and edits the collection of video-game cheat codes in FOLDER, or in the current folder "
       "(Game.dat, printing to the port that CONFIG.GAM names) on an 80 x 25 text screen.\n"
       "Its keys, screens and files are told in its manual page: man cheatfolio.\n"},
      {"prnsetup", CHEATFOLIO_PRNSETUP,
       "Asks where cheatfolio's printouts go (a file or a printer device) and writes the answer to CONFIG.GAM "
       "in FOLDER, or in the current folder.\n"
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

std::string Filled(std::string text, const Program& program, const std::string& version) {
  const std::string usage = "Usage: " + program.name + " [FOLDER | -h | --help | -V | --version]\n";
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"USAGE", usage},
                                    {"SUMMARY", program.summary},
                                    {"VERSION", version},
                                    {"NAME", program.name}}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

TEST(ProgramArguments, AnsweredOnStandardStreamsWithoutTouchingTheTerminal) {
  const std::string version = ChangelogVersion();
  ASSERT_FALSE(version.empty());
  const std::vector<Answer> answers = {
      {{"-h"}, 0, "USAGESUMMARY", ""},
      {{"--help"}, 0, "USAGESUMMARY", ""},
      {{"-V"}, 0, "NAME VERSION\n", ""},
      {{"--version"}, 0, "NAME VERSION\n", ""},
      {{"--colour"}, 64, "", "NAME: unknown option \"--colour\"\nUSAGE"},
      {{"-x"}, 64, "", "NAME: unknown option \"-x\"\nUSAGE"},
      {{"cheats", "more"}, 64, "", "NAME: unexpected argument \"more\"\nUSAGE"},
      {{"--", "a", "b"}, 64, "", "NAME: unexpected argument \"b\"\nUSAGE"},
      {{"-x", "cheats"}, 64, "", "NAME: unknown option \"-x\"\nUSAGE"},
      {{"--help", "now"}, 64, "", "NAME: unexpected argument \"now\"\nUSAGE"},
      {{"-V", "--help"}, 64, "", "NAME: unexpected argument \"--help\"\nUSAGE"},
      // A name from the command line reaches standard error escaped.
      {{"--\x1b]2;x\a"}, 64, "", "NAME: unknown option \"--\\033]2;x\\007\"\nUSAGE"},
  };
  for (const Program& program : ScreenPrograms()) {
    for (const Answer& answer : answers) {
      SCOPED_TRACE(program.name + " " + ::testing::PrintToString(answer.arguments));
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

// A folder named on the command line that cannot be entered ends the program with a sentence and
// the code of sysexits.h before the terminal is touched: 66 when it is missing or no folder, 77
// when the user may not enter it. A folder that can be entered is where the program runs (the
// end-to-end tests show the list of its collection).
TEST(ProgramArguments, AFolderThatCannotBeEnteredEndsTheProgram) {
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"Game.dat"}, 66, "NAME: \"Game.dat\" is not a folder.\n"},
      {{"missing"}, 66, "NAME: there is no folder \"missing\".\n"},
      {{"Game.dat/sub"}, 66, "NAME: there is no folder \"Game.dat/sub\".\n"},
      {{"--", "-cheats"}, 66, "NAME: there is no folder \"-cheats\".\n"},
      {{"\x1b]2;x\a"}, 66, "NAME: there is no folder \"\\033]2;x\\007\".\n"},
  };
  for (const Program& program : ScreenPrograms()) {
    for (const Case& test : cases) {
      SCOPED_TRACE(program.name + " " + ::testing::PrintToString(test.arguments));
      testing::ScratchFolder folder;
      testing::WriteBytes("Game.dat", "");
      PtyProcess run(program.path, folder.Path(), nullptr, test.arguments);
      EXPECT_EQ(run.WaitForEnd(), test.code);
      EXPECT_EQ(run.StandardOutput(), "");
      EXPECT_EQ(run.StandardError(), Filled(test.err, program, ""));
      EXPECT_EQ(run.TerminalOutput(), "");
      EXPECT_EQ(testing::NamesHere(), std::set<std::string>{"Game.dat"});
    }
  }
}

// Root may enter any folder, so the folder without search permission is tried by a user without
// root's rights.
TEST(ProgramArguments, AFolderThatMayNotBeEnteredEndsTheProgram) {
  for (const Program& program : ScreenPrograms()) {
    SCOPED_TRACE(program.name);
    testing::ScratchFolder folder;
    ::chmod(folder.Path().c_str(), 0755);
    std::filesystem::create_directory("locked");
    testing::WriteBytes("locked/Game.dat", "");
    ::chmod("locked", 0644);  // readable, not searchable
    const std::string expected = program.name + ": could not enter the folder \"locked\": Permission denied.\n";
    const int outcome = testing::RunUnprivileged([&] {
      PtyProcess run(program.path, folder.Path(), nullptr, {"locked"});
      const int code = run.WaitForEnd();
      if (code != 77) return 10 + (code & 0x3f);
      if (run.StandardError() != expected) return 2;
      if (!run.StandardOutput().empty() || !run.TerminalOutput().empty()) return 3;
      return 0;
    });
    EXPECT_EQ(outcome, 0);
    ::chmod("locked", 0755);
    EXPECT_EQ(testing::ReadBytes("locked/Game.dat"), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("locked"), {}), 1);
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
