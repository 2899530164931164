// Both programs in a pseudo-terminal, from their real main sequences, where a file call can wait
// without end: a printer port or "CONFIG.GAM" that is a FIFO, a "CONFIG.GAM" that never ends, a
// port that is the user's own terminal. Ctrl-C must end every wait as it ends a key wait.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/failure_ending.h"
#include "app/startup.h"
#include "session/standard_output.h"
#include "setup/prnsetup.h"
#include "support/fixtures.h"
#include "support/pty_run.h"

namespace cheatfolio {
namespace {

using testing::kGiveBack;
using testing::MakeGame;
using testing::PtyRun;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;
using testing::WriteGameFile;

constexpr const char* kCtrlC = "\x03";
constexpr const char* kEsc = "\x1b";
// The title's key, Enter on the first game of the list, P in its information screen.
const std::vector<std::string> kToPrint = {"x", "\r", "p"};
// Escape codes a record from someone else's collection could carry: retitle, clear the screen.
constexpr const char* kHostileCode = "\x1b]0;PWNED\x07\x1b[2J";

int RunCheatfolioBody(Console& console) {
  DescriptorOutput output;  // standard output is a pipe here
  ProgramState state(console, output);
  return RunCheatfolio(state);
}

GameRecord FullGame() {
  return MakeGame({std::string(78, 'N'), std::string(78, 'C'), std::string(78, 'T'), std::string(78, 'S'),
                   std::vector<std::string>(25, std::string(78, 'c')),
                   std::vector<std::string>(25, std::string(78, 'd'))});
}

// The end of what a terminal received, where a run shows how it ended.
std::string Tail(const std::string& terminal) {
  constexpr std::size_t kShown = 300;
  return terminal.size() > kShown ? terminal.substr(terminal.size() - kShown) : terminal;
}

std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

struct BlockingCase {
  const char* name;
  bool prnsetup;
  std::function<void()> setUp;  // in the collection's folder, before the run
  std::vector<std::string> keys;
  int exitCode;
  // Besides the give-back, what the terminal's last bytes are: "^C" and its line end after a
  // break.
  bool endsWithCaretC;
};

TEST(BlockingFiles, CtrlCEndsEveryWaitAndNothingWaitsWithoutEnd) {
  int heldReader = -1;  // the reader of the FIFO that fills up and is never read
  const std::vector<BlockingCase> cases = {
      {"print blocked in the open of a FIFO nobody reads", false,
       [] {
         WriteBytes("CONFIG.GAM", "printer.fifo\r\n");
         ASSERT_EQ(::mkfifo("printer.fifo", 0600), 0);
       },
       {kToPrint[0], kToPrint[1], kToPrint[2], kCtrlC}, 255, true},
      {"print blocked in a write to a FIFO that stopped reading", false,
       [&heldReader] {
         WriteGameFile("Game.dat", {FullGame()});  // a printout longer than the pipe holds
         WriteBytes("CONFIG.GAM", "printer.fifo\r\n");
         ASSERT_EQ(::mkfifo("printer.fifo", 0600), 0);
         heldReader = ::open("printer.fifo", O_RDONLY | O_NONBLOCK);
         ASSERT_GE(heldReader, 0);
         ASSERT_EQ(::fcntl(heldReader, F_SETPIPE_SZ, 4096), 4096);
       },
       {kToPrint[0], kToPrint[1], kToPrint[2], kCtrlC}, 255, true},
      {"CONFIG.GAM a link to /dev/zero: start-up finishes", false,
       [] { ASSERT_EQ(::symlink("/dev/zero", "CONFIG.GAM"), 0); },
       {"x", kEsc}, 0, false},
      {"CONFIG.GAM a FIFO nobody writes", false,
       [] { ASSERT_EQ(::mkfifo("CONFIG.GAM", 0600), 0); },
       {"x", kCtrlC}, 255, true},
      {"prnsetup writing a CONFIG.GAM that is a FIFO nobody reads", true,
       [] { ASSERT_EQ(::mkfifo("CONFIG.GAM", 0600), 0); },
       {"LPT1\r", "y", kCtrlC}, 255, true},
  };
  // In a terminal that speaks the keyboard protocol Ctrl-C comes as a key, which no blocked call
  // reads: every wait pops the protocol first, so that Ctrl-C is the terminal's interrupt again
  // (the byte 3 here), and nothing is pushed again once it has ended the program. Esc is typed
  // in the protocol's form.
  for (const bool keyboardProtocol : {false, true}) {
    for (const BlockingCase& test : cases) {
      SCOPED_TRACE(std::string(test.name) + (keyboardProtocol ? ", keyboard protocol" : ""));
      ScratchFolder folder;
      WriteGameFile("Game.dat", {MakeGame({"DOOM", "id", "Shooter", "PC", {kHostileCode}, {}})});
      test.setUp();
      const std::string collection = ReadBytes("Game.dat");
      testing::PtyScript script;
      script.keys = test.keys;
      script.keyboardProtocol = keyboardProtocol;
      if (keyboardProtocol) {
        std::replace(script.keys.begin(), script.keys.end(), std::string(kEsc), std::string("\x1b[27u"));
      }
      const PtyRun run = test.prnsetup ? testing::RunInPty(RunPrinterSetup, ExplainPrnsetupEnd, script)
                                       : testing::RunInPty(RunCheatfolioBody, ExplainCheatfolioEnd, script);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.exitCode, test.exitCode);
      const std::string pop(testing::kPopKeyboardProtocol);
      if (test.endsWithCaretC) {
        // "^C\r\n" once the modes are back: the terminal's own ONLCR makes its LF CR LF.
        EXPECT_TRUE(run.terminal.ends_with(std::string(kGiveBack) + "^C\r\r\n")) << Tail(run.terminal);
        if (keyboardProtocol) {
          // Popped for the wait, after the last push (reading "CONFIG.GAM" is a wait of its own),
          // and not again by the give-back: each push has its one pop.
          const std::size_t lastPush = run.terminal.rfind(testing::kPushKeyboardProtocol);
          ASSERT_NE(lastPush, std::string::npos) << Tail(run.terminal);
          EXPECT_GT(run.terminal.rfind(pop), lastPush) << Tail(run.terminal);
          EXPECT_EQ(Count(run.terminal, pop), Count(run.terminal, testing::kPushKeyboardProtocol))
              << Tail(run.terminal);
        }
      } else {
        EXPECT_NE(run.terminal.find((keyboardProtocol ? pop : "") + std::string(kGiveBack)), std::string::npos)
            << Tail(run.terminal);
      }
      // No failure of any file: an interrupted call is not one.
      EXPECT_EQ(run.standardOutput, "");
      EXPECT_EQ(run.standardError, "");
      EXPECT_EQ(ReadBytes("Game.dat"), collection);
      if (heldReader >= 0) {
        // The pipe took what it holds, and the printout stopped there.
        char buffer[8192];
        const ssize_t taken = ::read(heldReader, buffer, sizeof buffer);
        EXPECT_GT(taken, 0);
        EXPECT_LE(taken, 4096);
        ::close(heldReader);
        heldReader = -1;
      }
    }
  }
}

// A printout onto the user's own terminal passes over the screen: shown as text, and the next
// screen is drawn in full over it, not only the cells the renderer believed had changed.
TEST(BlockingFiles, APrintoutToTheTerminalIsDrawnOverTheScreenAndTheScreenComesBackWhole) {
  ScratchFolder folder;
  WriteGameFile("Game.dat", {MakeGame({"DOOM", "id", "Shooter", "PC", {kHostileCode}, {}})});
  testing::PtyScript script;
  script.keys = {kToPrint[0], kToPrint[1], kToPrint[2], kEsc, kEsc};
  script.beforeKeys = [](const std::string& terminalName) { WriteBytes("CONFIG.GAM", terminalName + "\r\n"); };
  const PtyRun run = testing::RunInPty(RunCheatfolioBody, ExplainCheatfolioEnd, script);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.standardError, "");
  // The record's escape codes never reach the terminal as they stand.
  EXPECT_EQ(run.terminal.find("\x1b]0;PWNED"), std::string::npos);
  // The escape byte is drawn as code page 437's arrow, the bell byte as a bell.
  const std::size_t printed = run.terminal.find("\u2190]0;PWNED");
  ASSERT_NE(printed, std::string::npos) << run.terminal;
  EXPECT_NE(run.terminal.find("\x1b[0m\x1b[2J", printed), std::string::npos) << run.terminal.substr(printed);
}

}  // namespace
}  // namespace cheatfolio
