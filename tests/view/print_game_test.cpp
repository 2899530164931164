/*
 * Checks the exact bytes of a game's printout and where they go: an ordinary file, a device,
 * captured standard output or the user's terminal. Each test works on a ViewBench, directly or
 * through PrintedTo: it sets CurrentGame and, where wanted, PrinterPort, calls PrintGame, then
 * compares what was written or the code of the FileFailure that was thrown. Printouts and
 * collection files are named relative to the folder the bench works in, so they have to be read
 * while that bench still exists. The last test also compares the folder and its files before and
 * after a print, to show that a refused port changes nothing.
 */
#include "view/print_game.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/failure.h"
#include "db/record_file.h"
#include "support/screen_text.h"
#include "view/view_bench.h"

namespace cheatfolio {
namespace {

using testing::FileExists;
using testing::MakeGame;
using testing::ReadBytes;
using testing::RunUnprivileged;
using testing::ViewBench;
using testing::WriteBytes;

constexpr const char* kPort = "PRN.txt";

// Padding for the expected printouts: Blank(3) is three bare line ends, and Blank(0) is an empty
// text.
std::string Blank(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "\r\n";
  return text;
}

// Prints through a bench of its own and returns the bytes found under the port's name. The return
// value is built before the bench is destroyed, so the file is still there to read. A FileFailure
// from PrintGame passes through to the caller.
std::string PrintedTo(const GameRecord& game, const std::string& port = kPort) {
  ViewBench bench({});
  bench.state.CurrentGame = game;
  bench.state.PrinterPort = port;
  PrintGame(bench.state);
  return ReadBytes(port);
}

// Counts line ends, not pieces of text: "a\r\nb" counts as 1, since the unfinished "b" has no end.
// A count of 65 therefore also means that the last line is terminated.
int CountLines(const std::string& text) {
  int lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  return lines;
}

// The two lines of the fields, each page up to its last used line, and empty lines up to 65.
TEST(PrintGame, PagesUpToTheirLastUsedLinePaddedTo65Lines) {
  // Both pages get 25 numbered lines, and the expected text grows beside them, so a line that is
  // lost, doubled or out of order shows up in the comparison.
  std::vector<std::string> codes, description;
  std::string codeLines, descriptionLines;
  for (int line = 1; line <= 25; ++line) {
    codes.push_back("code " + std::to_string(line));
    description.push_back("text " + std::to_string(line));
    codeLines += "code " + std::to_string(line) + "\r\n";
    descriptionLines += "text " + std::to_string(line) + "\r\n";
  }
  // Lines 1 to 24 are empty: they print as 24 empty lines before line 25. The bytes an earlier,
  // longer text left behind a line's length are not printed.
  std::vector<std::string> lastCodeLine(25);
  lastCodeLine[24] = "last";
  GameRecord late = MakeGame({"Late", "Co", "RPG", "NES", lastCodeLine, {"one", "two"}});
  late.Description.Line(2).Assign("t");

  struct Case {
    const char* what;
    GameRecord game;
    std::string printout;
  };
  // The fixed texts take 10 lines, empty separators included, and the rest is page lines and
  // padding. Both pages empty: 10 + 0 + 55 = 65. Both full: 10 + 50 + 5 = 65. The late game: 10 +
  // 25 code lines + 2 description lines + 28 = 65. Changing a fixed line means changing every
  // Blank count here and in the tests below.
  const Case cases[] = {
      {"both pages empty", MakeGame({"Doom", "id Software", "Shooter", "PC", {}, {}}),
       "From Cheatfolio V1 - your own cheat code collection: Doom\r\n"
       "by id Software, a Shooter game on PC\r\n"
       "\r\n"
       "Codes: \r\n"
       "\r\n"
       "\r\n"
       "Description: \r\n"
       "\r\n"
       "\r\n"
       "End of file.\r\n" +
           Blank(55)},
      {"both pages full", MakeGame({"Full", "Maker", "Puzzle", "C64", codes, description}),
       "From Cheatfolio V1 - your own cheat code collection: Full\r\n"
       "by Maker, a Puzzle game on C64\r\n"
       "\r\n"
       "Codes: \r\n"
       "\r\n" +
           codeLines +
           "\r\n"
           "Description: \r\n"
           "\r\n" +
           descriptionLines +
           "\r\n"
           "End of file.\r\n" +
           Blank(5)},
      {"only the last code line", late,
       "From Cheatfolio V1 - your own cheat code collection: Late\r\n"
       "by Co, a RPG game on NES\r\n"
       "\r\n"
       "Codes: \r\n"
       "\r\n" +
           Blank(24) +
           "last\r\n"
           "\r\n"
           "Description: \r\n"
           "\r\n"
           "one\r\n"
           "t\r\n"
           "\r\n"
           "End of file.\r\n" +
           Blank(28)},
  };
  for (const Case& c : cases) {
    const std::string printed = PrintedTo(c.game);
    EXPECT_EQ(printed, c.printout) << c.what;
    EXPECT_EQ(CountLines(printed), 65) << c.what;
  }
}

TEST(PrintGame, FieldsAsStored) {
  // Empty fields keep every fixed text of line 2.
  const std::string empty = PrintedTo(MakeGame({"", "", "", "", {}, {}}));
  EXPECT_EQ(empty.substr(0, empty.find("\r\n\r\nCodes")),
            "From Cheatfolio V1 - your own cheat code collection: \r\nby , a  game on ");

  // Three fields of 78 and 16 fixed characters: a line 2 of 250, not wrapped.
  const std::string company(78, 'c'), type(78, 't'), systems(78, 's');
  const std::string wide = PrintedTo(MakeGame({"W", company, type, systems, {}, {}}));
  const std::string line2 = "by " + company + ", a " + type + " game on " + systems + "\r\n";
  // 250 characters and the two bytes of the line end. This guards the test's own arithmetic before
  // the text is looked for in the printout.
  ASSERT_EQ(line2.size(), 252u);
  EXPECT_EQ(wide.substr(wide.find("\r\n") + 2, line2.size()), line2);

  // Trailing blanks and code page bytes go out as they stand.
  const std::string raw = PrintedTo(MakeGame({"R", "C", "T", "S", {"IDDQD   ", "\xE1\xB3\x01 x"}, {" "}}));
  // A description line holding one blank counts as used and prints as a blank and a line end,
  // unlike an empty line, which would end the page before it.
  EXPECT_NE(raw.find("\r\n\r\nCodes: \r\n\r\nIDDQD   \r\n\xE1\xB3\x01 x\r\n\r\nDescription: \r\n\r\n \r\n\r\nEnd"),
            std::string::npos);
  EXPECT_EQ(CountLines(raw), 65);
}

// The file shrinks from 10000 bytes to a printout with a full codes page, then to a short one. The
// whole file is compared, so any tail left from longer contents would fail the test.
TEST(PrintGame, SecondPrintReplacesTheFile) {
  ViewBench bench({});
  bench.state.PrinterPort = kPort;
  WriteBytes(kPort, std::string(10000, 'x'));
  bench.state.CurrentGame = MakeGame({"Long", "C", "T", "S", std::vector<std::string>(25, std::string(78, 'L')), {}});
  PrintGame(bench.state);
  bench.state.CurrentGame = MakeGame({"Short", "C", "T", "S", {}, {}});
  PrintGame(bench.state);
  EXPECT_EQ(ReadBytes(kPort),
            "From Cheatfolio V1 - your own cheat code collection: Short\r\n"
            "by C, a T game on S\r\n\r\nCodes: \r\n\r\n\r\nDescription: \r\n\r\n\r\nEnd of file.\r\n" +
                Blank(55));
}

// PrinterPort keeps the value the bench starts with, and the printout lands in the bench's
// captured output. With one code line the sum is 10 + 1 + 54 = 65.
TEST(PrintGame, NoPortGoesToStandardOutput) {
  ViewBench bench({});
  bench.state.CurrentGame = MakeGame({"Doom", "id", "Shooter", "PC", {"IDDQD"}, {}});
  PrintGame(bench.state);
  EXPECT_EQ(bench.captured.Bytes(),
            "From Cheatfolio V1 - your own cheat code collection: Doom\r\n"
            "by id, a Shooter game on PC\r\n\r\nCodes: \r\n\r\nIDDQD\r\n\r\nDescription: \r\n\r\n\r\n"
            "End of file.\r\n" +
                Blank(54));
  EXPECT_FALSE(FileExists(kPort));
}

TEST(PrintGame, DeviceNames) {
  // A device opens as the device; one that refuses the bytes ends the program like a printer
  // out of paper.
  EXPECT_EQ(PrintedTo(MakeGame({"D", "", "", "", {}, {}}), "/dev/null"), "");
  // Linux lets /dev/full be opened and then refuses each write for lack of space, so this failure
  // comes from writing and not from opening. PrintedTo is left by the exception before it tries to
  // read the device.
  try {
    PrintedTo(MakeGame({"D", "", "", "", {}, {}}), "/dev/full");
    ADD_FAILURE() << "printing to a full device went through";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(failure.Code(), 159);
    EXPECT_EQ(failure.FileName(), "/dev/full");
  }
}

// Two ways in which the file cannot be opened, told apart by their codes: 3 for a folder that is
// missing, 5 for a file whose permissions forbid writing.
TEST(PrintGame, Failures) {
  ViewBench bench({});
  bench.state.CurrentGame = MakeGame({"D", "", "", "", {}, {}});
  bench.state.PrinterPort = "nowhere/PRN.txt";
  try {
    PrintGame(bench.state);
    ADD_FAILURE() << "printing into a missing folder went through";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(failure.Code(), 3);
  }

  // A file that may not be emptied, in a folder an ordinary user may enter.
  ::chmod(bench.folder.Path().c_str(), 0755);
  WriteBytes(kPort, "kept");
  ::chmod(kPort, 0444);
  bench.state.PrinterPort = kPort;
  // Root may write to a file of mode 0444, so the print has to run as an ordinary user to be
  // refused. The lambda turns the exception into its code, and 0 stands for a print that went
  // through.
  const int code = RunUnprivileged([&] {
    try {
      PrintGame(bench.state);
    } catch (const FileFailure& failure) {
      return failure.Code();
    }
    return 0;
  });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(ReadBytes(kPort), "kept");
}

// A set makes two listings comparable, since a directory is read in no fixed order. Links appear
// under their own names, and subfolders are not entered.
std::set<std::string> FolderNames() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

// Whether some screen the terminal was shown has `text` on one of its rows.
bool EverShown(const testing::RecordingTerminal& terminal, const std::string& text) {
  // Looks at the recorded images and not just the last one, because the printout may be gone from
  // the screen by the time PrintGame returns. Text broken over two rows is not found.
  for (const ScreenImage& image : terminal.images) {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (testing::RowText(image, row).find(text) != std::string::npos) return true;
    }
  }
  return false;
}

// Ports that name the collection's own files are refused before anything is opened; the others
// are opened under the name a UTF-8 tool shows, or, for the user's terminal, drawn on the screen.
TEST(PrintGame, PortsThatAreRefusedConvertedOrShownOnTheScreen) {
  const std::string refusedCollection =
      "it is the collection itself; choose another port with prnsetup.";
  const std::string refusedConfig =
      "it is the configuration file, which says where printouts go; choose another port with prnsetup.";
  // One port and what must come of it. An empty sentence leaves the wording unchecked, and an
  // empty created means that the folder's list of names must stay as it was.
  struct PortCase {
    const char* name;
    std::string port;
    std::function<void()> setUp;
    int code;                     // 0: the print goes through
    std::string sentence;         // of a refused port
    std::optional<std::string> created;  // the file the print made, by its name on disk
  };
  // The NUL case gives its length, 5, so that the string does not end at the NUL, and its literal
  // is split so that "\0" and "1" are not read as one octal escape. The message shows that byte as
  // \000 followed by the 1. The two accented ports, byte 82 in code page 437 and C3 A9 in UTF-8,
  // must end in the same name on disk.
  const std::vector<PortCase> cases = {
      {"Game.dat by name", "Game.dat", [] {}, 5,
       "cheatfolio: will not print to \"Game.dat\": " + refusedCollection, std::nullopt},
      {"Game.dat in another case", "gAME.DAT", [] {}, 5,
       "cheatfolio: will not print to \"gAME.DAT\": " + refusedCollection, std::nullopt},
      {"Game.dat through a link", "printer", [] { ASSERT_EQ(::symlink("Game.dat", "printer"), 0); }, 5,
       "cheatfolio: will not print to \"printer\": " + refusedCollection, std::nullopt},
      {"Game.dat by a path", "./Game.dat", [] {}, 5,
       "cheatfolio: will not print to \"./Game.dat\": " + refusedCollection, std::nullopt},
      // "@" stands for the folder's absolute path.
      {"Game.dat that does not exist yet, by its folder's path", "@/GAME.DAT", [] { ::unlink("Game.dat"); }, 5,
       "", std::nullopt},
      {"Deter.pee", "Deter.pee", [] {}, 5,
       "cheatfolio: will not print to \"Deter.pee\": it is the collection's scratch file; choose another "
       "port with prnsetup.",
       std::nullopt},
      {"CONFIG.GAM by name", "CONFIG.GAM", [] {}, 5,
       "cheatfolio: will not print to \"CONFIG.GAM\": " + refusedConfig, std::nullopt},
      {"CONFIG.GAM in another case", "config.gam", [] {}, 5,
       "cheatfolio: will not print to \"config.gam\": " + refusedConfig, std::nullopt},
      {"CONFIG.GAM found in another case", "CONFIG.GAM",
       [] { std::filesystem::rename("CONFIG.GAM", "Config.Gam"); }, 5, "", std::nullopt},
      {"CONFIG.GAM through a link", "printer", [] { ASSERT_EQ(::symlink("CONFIG.GAM", "printer"), 0); }, 5,
       "cheatfolio: will not print to \"printer\": " + refusedConfig, std::nullopt},
      {"CONFIG.GAM that does not exist yet, by its folder's path", "@/CONFIG.GAM",
       [] { ::unlink("CONFIG.GAM"); }, 5, "", std::nullopt},
      {"a NUL in the name", std::string("LPT\0" "1", 5), [] {}, 3,
       "cheatfolio: will not print to \"LPT\\0001\": the name holds a NUL byte, which no file name can "
       "hold; choose another port with prnsetup.",
       std::nullopt},
      {"a code page 437 e acute", "caf\x82.txt", [] {}, 0, "", "caf\xC3\xA9.txt"},
      {"a UTF-8 e acute", "caf\xC3\xA9.txt", [] {}, 0, "", "caf\xC3\xA9.txt"},
      {"the user's terminal", "/dev/tty", [] {}, 0, "", std::nullopt},
  };
  // The locale's form of a name is UTF-8 here, whatever the test runs under.
  const char* savedLocale = std::getenv("LC_ALL");
  // The value is copied before setenv runs, since that may invalidate the pointer from getenv.
  // Afterwards the pointer only tells whether the variable was set at all.
  const std::string previousLocale = savedLocale != nullptr ? savedLocale : "";
  ::setenv("LC_ALL", "C.UTF-8", 1);
  for (const PortCase& test : cases) {
    SCOPED_TRACE(test.name);
    // A new bench for each case, so that links, renames and deletions made by one setUp do not
    // reach the next.
    ViewBench bench({MakeGame({"Doom", "id", "Shooter", "PC", {"IDDQD"}, {}})});
    // Known contents, so that a print that reached either file would show in the comparisons
    // below.
    WriteBytes(kScratchFileName, "scratch");
    WriteBytes(kConfigFileName, "printer\r\n");
    // Runs once the files exist, because it may link, rename or delete them, and before the folder
    // is listed, so that its own changes count as the starting state.
    test.setUp();
    const std::set<std::string> before = FolderNames();
    // Where setUp has deleted the collection, the check after the print is that it has not been
    // created.
    const bool hadCollection = FileExists(kGameFileName);
    const std::string collection = hadCollection ? ReadBytes(kGameFileName) : "";
    // Sent raw, these codes are the escape sequence that sets a terminal's window title. The
    // /dev/tty case below expects them as visible characters instead.
    bench.state.CurrentGame = MakeGame({"Doom", "id", "Shooter", "PC", {"\x1b]0;PWNED\x07"}, {}});
    bench.state.PrinterPort = test.port;
    // The folder is known only now that the bench exists: with a folder /tmp/x, "@/GAME.DAT"
    // becomes "/tmp/x/GAME.DAT".
    if (test.port.starts_with('@')) bench.state.PrinterPort.replace(0, 1, bench.folder.Path());
    int code = 0;
    try {
      PrintGame(bench.state);
    } catch (const FileFailure& failure) {
      code = failure.Code();
      if (!test.sentence.empty()) {
        EXPECT_EQ(FailureSentence(failure, "cheatfolio"), test.sentence);
      }
    }
    EXPECT_EQ(code, test.code);
    EXPECT_EQ(FileExists(kGameFileName), hadCollection);
    if (hadCollection) {
      EXPECT_EQ(ReadBytes(kGameFileName), collection);
    }
    EXPECT_EQ(ReadBytes(kScratchFileName), "scratch");
    // A setUp may have renamed the file to "Config.Gam", so it is looked up by the name it has
    // now; if it was deleted, there are no contents to compare.
    const std::string config = ExistingNameFor(kConfigFileName);
    if (FileExists(config)) {
      EXPECT_EQ(ReadBytes(config), "printer\r\n");
    }
    // The listing before the print plus at most one new file: a stray file, a missing one or a
    // wrongly converted name all make the sets differ.
    std::set<std::string> expected = before;
    if (test.created) expected.insert(*test.created);
    EXPECT_EQ(FolderNames(), expected);
    if (test.created) {
      EXPECT_EQ(CountLines(ReadBytes(*test.created)), 65);
    }
    if (test.port == "/dev/tty") {
      // Drawn over the screen, escape byte and all as glyphs; the screen after it is drawn whole.
      EXPECT_TRUE(EverShown(bench.terminal, "From Cheatfolio V1"));
      EXPECT_TRUE(EverShown(bench.terminal, "\u2190]0;PWNED"));
      EXPECT_EQ(bench.terminal.Forgets(), 1);
    } else {
      EXPECT_EQ(bench.terminal.Forgets(), 0);
    }
  }
  // A variable that was not set before is removed again, which is not the same as setting it to an
  // empty text.
  if (savedLocale != nullptr) {
    ::setenv("LC_ALL", previousLocale.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace cheatfolio
