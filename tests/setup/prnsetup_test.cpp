/*
 * Runs RunPrinterSetup on a headless terminal and checks what it leaves behind: the exit code or
 * exception, the bytes of "CONFIG.GAM" and the screen. The keys are queued before the run, and a
 * ScratchFolder is set up before the first file is written, because files are named by relative
 * paths. The permission tests go through a helper that runs without privileges and hands back a
 * single int.
 */
#include "setup/prnsetup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "db/failure.h"
#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"
#include "screen/screen_checks.h"
#include "support/fixtures.h"
#include "support/screen_text.h"

namespace cheatfolio {
namespace {

using testing::FileExists;
using testing::ReadBytes;
using testing::RowText;
using testing::ScratchFolder;
using testing::WriteBytes;

// 40 characters with the closing blank, so the typed answer begins in column 41 of row 1.
constexpr const char* kPrompt = "What port is your printer connected to? ";

// Runs prnsetup with `answer` typed and ended by Enter, then `confirm` pressed.
int RunWith(HeadlessTerminal& terminal, Console& console, const std::string& answer, KeyEvent confirm) {
  // All keys must be queued first, since RunPrinterSetup does not return until it has read them.
  // Enter ends the answer; the confirming key needs no Enter after it.
  terminal.Type(answer).Key(keys::kEnter).Key(confirm);
  return RunPrinterSetup(console);
}

struct SetupCase {
  const char* name;
  // No value means that there is no file, which differs from "", a file of zero bytes.
  std::optional<std::string> existing;  // "CONFIG.GAM" before the run
  std::string answer;
  KeyEvent confirm;
  std::string written;  // "CONFIG.GAM" after the run
};

TEST(PrinterSetup, WritesTheAnswerOnlyOnYes) {
  // 17 bytes against the 6 of "LPT1\r\n", so a file overwritten without being cut short would show
  // a leftover tail.
  const std::string old = "PRN\r\nsecond line\x1A";
  const std::vector<SetupCase> cases = {
      {"Y writes the answer and CR LF", std::nullopt, "LPT1", KeyEvent::Char('Y'), "LPT1\r\n"},
      {"y replaces an existing file", old, "LPT1", KeyEvent::Char('y'), "LPT1\r\n"},
      {"lower case is kept", old, "lpt2", KeyEvent::Char('Y'), "lpt2\r\n"},
      {"blanks are kept", std::nullopt, " a b ", KeyEvent::Char('Y'), " a b \r\n"},
      {"an empty answer gives CR LF alone", old, "", KeyEvent::Char('y'), "\r\n"},
      {"N keeps an existing file", old, "LPT1", KeyEvent::Char('N'), old},
      {"n keeps an existing file", old, "LPT1", KeyEvent::Char('n'), old},
      {"Enter keeps an existing file", old, "LPT1", keys::kEnter, old},
      {"Esc keeps an existing file", old, "LPT1", keys::kEsc, old},
      {"an extended key keeps an existing file", old, "LPT1", keys::kF1, old},
      {"an empty existing file stays empty", "", "LPT1", KeyEvent::Char('x'), ""},
      {"N without a file leaves an empty one", std::nullopt, "LPT1", KeyEvent::Char('N'), ""},
      {"Enter without a file leaves an empty one", std::nullopt, "LPT1", keys::kEnter, ""},
      {"Esc without a file leaves an empty one", std::nullopt, "LPT1", keys::kEsc, ""},
      {"an extended key without a file leaves an empty one", std::nullopt, "LPT1", keys::kDown, ""},
  };
  // Each case gets its own folder and terminal, so no file or unread key carries over to the next.
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    if (c.existing) WriteBytes("CONFIG.GAM", *c.existing);
    HeadlessTerminal terminal;
    Console console(terminal, terminal);
    EXPECT_EQ(0, RunWith(terminal, console, c.answer, c.confirm));
    // The file must exist after a refusal too: without one before the run, N leaves an empty file.
    ASSERT_TRUE(FileExists("CONFIG.GAM"));
    EXPECT_EQ(c.written, ReadBytes("CONFIG.GAM"));
    // One key settles the question, whichever it is; a second read would find the queue empty.
    EXPECT_EQ(0u, terminal.KeysLeft());
  }
}

TEST(PrinterSetup, TheScreenKeepsPromptInputAnswerAndQuestion) {
  ScratchFolder folder;
  HeadlessTerminal terminal;
  Console console(terminal, terminal);
  // The pattern fills the screen beforehand, so the blanks checked below prove that the program
  // cleared it.
  testing::PaintPattern(console);
  EXPECT_EQ(0, RunWith(terminal, console, "LPT1", KeyEvent::Char('Y')));
  const ScreenImage& shown = terminal.Shown();
  EXPECT_EQ(std::string(kPrompt) + "LPT1", RowText(shown, 1, 1, 44));
  EXPECT_EQ("LPT1 Is this correct?", RowText(shown, 2, 1, 21));
  // "LPT1 Is this correct?" takes 21 columns, and the cursor waits in the next one.
  EXPECT_EQ(22, shown.cursorColumn);
  EXPECT_EQ(2, shown.cursorRow);
  // Everything else is blank, and all of it is in the console's start-up colours.
  EXPECT_EQ(std::string(36, ' '), RowText(shown, 1, 45, 80));
  // Blank from the cursor on: the confirming Y is not echoed.
  EXPECT_EQ(std::string(59, ' '), RowText(shown, 2, 22, 80));
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), RowText(shown, row)) << "row " << row;
  for (const Cell& cell : shown.cells) {
    EXPECT_EQ(7, cell.fg);
    EXPECT_EQ(0, cell.bg);
  }
  EXPECT_EQ(shown, console.Screen());
}

TEST(PrinterSetup, AnAnswerOver80CharactersIsShownAndWrittenCut) {
  ScratchFolder folder;
  HeadlessTerminal terminal;
  Console console(terminal, terminal);
  std::string answer;
  // Letters repeat every 26, so a shifted row would not match: row 2 has to start with the letter
  // for i = 40, 'O'.
  for (int i = 0; i < 81; ++i) answer += static_cast<char>('A' + i % 26);
  const std::string cut = answer.substr(0, 80);
  EXPECT_EQ(0, RunWith(terminal, console, answer, KeyEvent::Char('Y')));
  EXPECT_EQ(cut + "\r\n", ReadBytes("CONFIG.GAM"));
  // The input wraps from column 41 of row 1 to column 41 of row 2; the answer fills row 3.
  const ScreenImage& shown = terminal.Shown();
  EXPECT_EQ(kPrompt + answer.substr(0, 40), RowText(shown, 1));
  // All 81 characters are echoed, 40 on row 1 and 41 here; the cut shows in the repeated answer
  // and in the file.
  EXPECT_EQ(answer.substr(40) + std::string(39, ' '), RowText(shown, 2));
  EXPECT_EQ(cut, RowText(shown, 3));
  // The 80 characters of the cut answer fill row 3, which pushes the 17 of the question to row 4.
  EXPECT_EQ(" Is this correct?" + std::string(63, ' '), RowText(shown, 4));
  EXPECT_EQ(18, shown.cursorColumn);
  EXPECT_EQ(4, shown.cursorRow);
}

TEST(PrinterSetup, AnAnswerEndingInTheLastColumnIsShownOnTheNextRow) {
  ScratchFolder folder;
  HeadlessTerminal terminal;
  Console console(terminal, terminal);
  const std::string answer = "/home/someone/printouts/cheat-codes.text";
  ASSERT_EQ(40u, answer.size());  // with the 40-character prompt it fills row 1
  EXPECT_EQ(0, RunWith(terminal, console, answer, KeyEvent::Char('Y')));
  const ScreenImage& shown = terminal.Shown();
  EXPECT_EQ(kPrompt + answer, RowText(shown, 1));
  // The answer follows directly on row 2, with no blank row between, although the input has
  // already filled row 1. 40 + 17 characters make 57 columns.
  EXPECT_EQ(answer + " Is this correct?", RowText(shown, 2, 1, 57));
  EXPECT_EQ(std::string(80, ' '), RowText(shown, 3));
}

TEST(PrinterSetup, AConfigurationNamedInAnotherCaseIsTheOneKeptOrReplaced) {
  ScratchFolder folder;
  WriteBytes("config.gam", "PRN\r\n");
  {
    HeadlessTerminal terminal;
    Console console(terminal, terminal);
    EXPECT_EQ(0, RunWith(terminal, console, "LPT1", KeyEvent::Char('N')));
  }
  // A file under this spelling would mean that the existing one had not been found and a second
  // one was made.
  EXPECT_FALSE(FileExists("CONFIG.GAM"));
  EXPECT_EQ("PRN\r\n", ReadBytes("config.gam"));
  HeadlessTerminal terminal;
  Console console(terminal, terminal);
  EXPECT_EQ(0, RunWith(terminal, console, "LPT2", KeyEvent::Char('Y')));
  EXPECT_FALSE(FileExists("CONFIG.GAM"));
  EXPECT_EQ("LPT2\r\n", ReadBytes("config.gam"));
}

TEST(PrinterSetup, CtrlBreakAtTheQuestionWritesNothing) {
  ScratchFolder folder;
  HeadlessTerminal terminal;
  Console console(terminal, terminal);
  // The break leaves RunWith as an exception, so there is no exit code to compare.
  EXPECT_THROW(RunWith(terminal, console, "LPT1", keys::kBreak), ProgramBreak);
  // Unlike N, a break leaves not even an empty file.
  EXPECT_FALSE(FileExists("CONFIG.GAM"));
  EXPECT_EQ("LPT1 Is this correct?^C", RowText(terminal.Shown(), 2, 1, 23));
}

// Runs prnsetup as an ordinary user against a read-only "CONFIG.GAM" and gives the failure code,
// or the exit code when it ran to its end.
int RunOnReadOnlyConfig(KeyEvent confirm) {
  // Permission bits do not hold back root, so the run needs an ordinary user. The failure is
  // turned into its code inside the callback, which returns an int on both paths.
  return testing::RunUnprivileged([confirm] {
    HeadlessTerminal terminal;
    Console console(terminal, terminal);
    try {
      return RunWith(terminal, console, "LPT1", confirm);
    } catch (const FileFailure& failure) {
      return failure.Code();
    }
  });
}

TEST(PrinterSetup, AReadOnlyConfigurationEndsWithFailureCode5OnYes) {
  ScratchFolder folder;
  ::chmod(folder.Path().c_str(), 0777);
  // Written before the mode changes to read-only, while the open folder mode lets the ordinary
  // user work in it.
  WriteBytes("CONFIG.GAM", "PRN\r\n");
  ::chmod("CONFIG.GAM", 0444);
  EXPECT_EQ(5, RunOnReadOnlyConfig(KeyEvent::Char('Y')));
  EXPECT_EQ("PRN\r\n", ReadBytes("CONFIG.GAM"));
  // N succeeds on the same file, so refusing does not need write access to an existing
  // configuration.
  EXPECT_EQ(0, RunOnReadOnlyConfig(KeyEvent::Char('N')));
  EXPECT_EQ("PRN\r\n", ReadBytes("CONFIG.GAM"));
}

TEST(PrinterSetup, AFolderThatRefusesNewFilesEndsWithFailureCode5) {
  ScratchFolder folder;
  ::chmod(folder.Path().c_str(), 0555);
  // N fails here as well, because without a file it has to create the empty one.
  EXPECT_EQ(5, RunOnReadOnlyConfig(KeyEvent::Char('N')));
  EXPECT_EQ(5, RunOnReadOnlyConfig(KeyEvent::Char('Y')));
  EXPECT_FALSE(FileExists("CONFIG.GAM"));
}

}  // namespace
}  // namespace cheatfolio
