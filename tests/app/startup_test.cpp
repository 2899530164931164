#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "app/config.h"
#include "app/failure_ending.h"
#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"
#include "support/recording.h"
#include "support/screen_text.h"

namespace cheatfolio {
namespace {

using testing::FileExists;
using testing::NamedGames;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;
using testing::WriteGameFile;

using NoOutput = testing::CapturedOutput;

// The headless speaker, keeping the screen that was shown at each pause.
struct WatchingSpeaker : Speaker {
  explicit WatchingSpeaker(HeadlessTerminal& t) : terminal(t) {}
  void Tone(int hertz) override { terminal.Tone(hertz); }
  void Silence() override { terminal.Silence(); }
  void Pause(int milliseconds) override {
    screensAtPauses.push_back(terminal.Shown());
    terminal.Pause(milliseconds);
  }
  HeadlessTerminal& terminal;
  std::vector<ScreenImage> screensAtPauses;
};

struct StartupRun {
  HeadlessTerminal terminal;
  WatchingSpeaker speaker{terminal};
  Console console{terminal, speaker};
  NoOutput output;
  ProgramState state{console, output};
  int exitCode = -1;
  int failureCode = 0;
  bool keysRanOut = false;

  void Start() {
    try {
      exitCode = RunCheatfolio(state);
    } catch (const FileFailure& failure) {
      failureCode = failure.Code();
    } catch (const ScriptExhausted&) {
      keysRanOut = true;
    }
  }
  // Whether the events contain `sequence` back to back.
  bool EventsContain(const std::vector<std::string>& sequence) const {
    const auto& events = terminal.Events();
    return std::search(events.begin(), events.end(), sequence.begin(), sequence.end()) != events.end();
  }
};

const std::vector<std::string> kStartCue = {"tone 256", "pause 100", "tone 512", "pause 100", "silence"};
const std::vector<std::string> kExitCue = {"tone 512", "pause 100", "tone 256", "pause 100", "silence"};

void WriteCollection() {
  WriteGameFile("Game.dat", NamedGames({"ALPHA", "PONG", "ZORK"}));
  WriteBytes("CONFIG.GAM", "LPT1\r\n");
}

TEST(Startup, TitleScreen) {
  ScratchFolder folder;
  StartupRun run;
  run.Start();  // waits for the key that ends the title screen
  ASSERT_TRUE(run.keysRanOut);
  testing::ExpectGolden(run.terminal.Shown(), "title");
  EXPECT_FALSE(run.terminal.Shown().cursorVisible);
}

TEST(Startup, NormalRunFromTitleToExit) {
  ScratchFolder folder;
  WriteCollection();
  WriteBytes("Deter.pee", std::string(5000, 'x'));  // left by an interrupted run
  StartupRun run;
  run.terminal.Type("x").Key(keys::kEsc);
  run.Start();
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ("LPT1", run.state.PrinterPort);
  EXPECT_FALSE(FileExists("Deter.pee"));
  EXPECT_TRUE(run.EventsContain(kStartCue));
  EXPECT_TRUE(run.EventsContain(kExitCue));
  // The exit cue sounds after the list's last key.
  const auto& events = run.terminal.Events();
  const auto lastKey = std::find(events.rbegin(), events.rend(), "key");
  EXPECT_EQ(std::vector<std::string>(lastKey.base(), events.end()), kExitCue);
  // The start cue sounds over the title screen, before the blue start screen is drawn; the exit
  // cue over the reset screen, blank light grey on black, before the cursor is shown again.
  const std::vector<ScreenImage>& atPauses = run.speaker.screensAtPauses;
  ASSERT_EQ(4u, atPauses.size());
  for (const std::size_t pause : {0u, 1u}) testing::ExpectGolden(atPauses[pause], "title");
  for (const std::size_t pause : {2u, 3u}) {
    for (const Cell& cell : atPauses[pause].cells) ASSERT_EQ((Cell{' ', 7, 0}), cell);
    EXPECT_FALSE(atPauses[pause].cursorVisible);
  }
  // The screen is left blank light grey on black with the cursor shown at the top left.
  const ScreenImage& screen = run.console.Screen();
  for (const Cell& cell : screen.cells) ASSERT_EQ((Cell{' ', 7, 0}), cell);
  EXPECT_TRUE(screen.cursorVisible);
  EXPECT_EQ(1, screen.cursorColumn);
  EXPECT_EQ(1, screen.cursorRow);
}

// The pass over the collection that makes the index of names runs on a helper thread during the
// title and the start cue: in the program's own thread the list reads only what it shows. The
// first refill, the letter jump's one record and the refills after the letter and after Esc are
// one read each (the list reads ahead a screen's worth); a pass over 3000 games would be a
// hundred.
TEST(Startup, TheNamesAreReadAwayFromTheList) {
  ScratchFolder folder;
  WriteGameFile("Game.dat", testing::NumberedGames(3000));
  WriteBytes("CONFIG.GAM", "LPT1\r\n");
  testing::FaultyCalls calls;
  StartupRun run;
  run.terminal.Type("xZ").Key(keys::kEsc);
  run.Start();
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ(4, calls.Count(testing::Call::kPread));
}

TEST(Startup, ScratchFileIsEmptiedBeforeTheListOpens) {
  ScratchFolder folder;
  WriteCollection();
  WriteBytes("Deter.pee", std::string(5000, 'x'));
  StartupRun run;
  run.terminal.Type("x");  // then the list waits for a key that does not come
  run.Start();
  ASSERT_TRUE(run.keysRanOut);
  ASSERT_TRUE(FileExists("Deter.pee"));
  EXPECT_EQ("", ReadBytes("Deter.pee"));
  EXPECT_TRUE(run.EventsContain(kStartCue));
}

TEST(Startup, AnExtendedKeyOnTheTitleLeavesItsScanCodeForTheList) {
  ScratchFolder folder;
  WriteCollection();
  StartupRun run;
  run.terminal.Key(keys::kDown);  // 0 ends the title screen; 80 ("P") reaches the list
  run.Start();
  ASSERT_TRUE(run.keysRanOut);
  // PONG, the first game from "P" on, is under the red cursor on row 2 of the list.
  const ScreenImage& screen = run.terminal.Shown();
  EXPECT_EQ("PONG", testing::RowText(screen, 3, 2, 5));
  EXPECT_EQ(4, screen.At(2, 3).bg);
  EXPECT_EQ(1, screen.At(2, 2).bg);
}

TEST(Startup, Failures) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int code;
    bool scratchLeft;
  };
  const Case cases[] = {
      {"no CONFIG.GAM", [] { WriteGameFile("Game.dat", NamedGames({"A"})); }, 2, false},
      {"no Game.dat", [] { WriteBytes("CONFIG.GAM", ""); }, 2, true},
      {"Deter.pee in the way as a folder", [] { WriteCollection(); ::mkdir("Deter.pee", 0755); }, 5, true},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    c.prepare();
    StartupRun run;
    run.terminal.Type("x").Key(keys::kEsc);
    run.Start();
    EXPECT_EQ(c.code, run.failureCode) << c.what;
    EXPECT_EQ(c.scratchLeft, FileExists("Deter.pee")) << c.what;
  }
}

TEST(Startup, ASecondRunInTheFolderEndsBeforeTouchingAnyFile) {
  ScratchFolder folder;
  WriteCollection();
  WriteBytes("Deter.pee", "left by a rewrite");
  const std::string games = ReadBytes("Game.dat");
  // The first run holds the collection from another process, as a second cheatfolio meets it.
  int ready[2], done[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(done));
  const pid_t first = ::fork();
  if (first == 0) {
    CollectionLock lock;
    LockCollection(lock);
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1 || ::read(done[0], &byte, 1) != 1) ::_exit(1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(1, ::read(ready[0], &byte, 1));
  StartupRun second;
  second.terminal.Type("x").Key(keys::kEsc);
  try {
    RunCheatfolio(second.state);
    ADD_FAILURE() << "the second run went on";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(5, failure.Code());
    EXPECT_EQ("cheatfolio: another cheatfolio is using this collection.", FailureSentence(failure, "cheatfolio"));
  }
  // It ended before the title: no key read, no file created, truncated or erased.
  EXPECT_EQ(2u, second.terminal.KeysLeft());
  EXPECT_EQ("left by a rewrite", ReadBytes("Deter.pee"));
  EXPECT_EQ(games, ReadBytes("Game.dat"));
  ASSERT_EQ(1, ::write(done[1], &byte, 1));
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_EQ(0, WEXITSTATUS(status));
  // With the first run gone the collection opens as usual.
  StartupRun third;
  third.terminal.Type("x").Key(keys::kEsc);
  third.Start();
  EXPECT_EQ(0, third.exitCode);
  for (const int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(Startup, MissingConfigurationLeavesTheTitleScreen) {
  ScratchFolder folder;
  StartupRun run;
  run.terminal.Type("x");
  run.Start();
  EXPECT_EQ(2, run.failureCode);
  EXPECT_EQ(" Cheatfolio v1.0", testing::RowText(run.console.Screen(), 6, 2, 17));
  EXPECT_FALSE(run.console.Screen().cursorVisible);
}

TEST(Startup, ReadOnlyScratchFileStopsBeforeTheStartScreen) {
  ScratchFolder folder;
  ::chmod(folder.Path().c_str(), 0777);
  WriteCollection();
  WriteBytes("Deter.pee", "");
  ::chmod("Deter.pee", 0444);
  const int code = testing::RunUnprivileged([] {
    StartupRun run;
    run.terminal.Type("x").Key(keys::kEsc);
    run.Start();
    const bool startCue = run.EventsContain(kStartCue);
    return startCue ? 99 : run.failureCode;
  });
  EXPECT_EQ(5, code);
}

// A folder the user may not write (the installed sample's, for one): the program stops before the
// start screen and says to copy the folder first.
TEST(Startup, AFolderThatMayNotBeWrittenSaysToCopyItFirst) {
  ScratchFolder folder;
  WriteCollection();
  ::chmod(folder.Path().c_str(), 0755);
  const int outcome = testing::RunUnprivileged([] {
    StartupRun run;
    run.terminal.Type("x").Key(keys::kEsc);
    try {
      RunCheatfolio(run.state);
    } catch (const FileFailure& failure) {
      const EarlyEnd end = CheatfolioEnding(failure);
      if (end.code != 5) return 10;
      return end.sentence == "cheatfolio: could not create \"Deter.pee\": Permission denied. Cheatfolio writes "
                             "beside Game.dat: copy this folder to one of your own first, and start cheatfolio "
                             "there."
                 ? 0
                 : 11;
    }
    return 12;
  });
  EXPECT_EQ(0, outcome);
  EXPECT_EQ(testing::NamesHere(), (std::set<std::string>{"CONFIG.GAM", "Game.dat"}));
}

// Removes the scratch file behind the program's back when the list reads its key.
class ScratchRemovingTerminal : public HeadlessTerminal {
 public:
  KeyEvent ReadKey() override {
    if (++reads_ == 2) ::unlink("Deter.pee");
    return HeadlessTerminal::ReadKey();
  }

 private:
  int reads_ = 0;
};

TEST(Startup, ScratchFileGoneAtTheEndFailsAfterTheExitCue) {
  ScratchFolder folder;
  WriteCollection();
  ScratchRemovingTerminal terminal;
  terminal.Type("x").Key(keys::kEsc);
  Console console(terminal, terminal);
  NoOutput output;
  ProgramState state(console, output);
  int code = 0;
  try {
    RunCheatfolio(state);
  } catch (const FileFailure& failure) {
    code = failure.Code();
  }
  EXPECT_EQ(2, code);
  const auto& events = terminal.Events();
  EXPECT_EQ(kExitCue, std::vector<std::string>(events.end() - 5, events.end()));
  EXPECT_TRUE(console.Screen().cursorVisible);
  EXPECT_EQ((Cell{' ', 7, 0}), console.Screen().At(40, 12));
}

TEST(ReadConfig, FirstLineRules) {
  struct Case {
    std::string bytes, port;
  };
  const Case cases[] = {
      {"LPT1\r\n", "LPT1"},
      {"", ""},
      {"\r\nLPT2\r\n", ""},
      {"\x1aLPT2", ""},
      {std::string(100, 'p') + "\r\nsecond", std::string(80, 'p')},
      {"PRN\x1a" "more text", "PRN"},
      {"/dev/usb/lp0", "/dev/usb/lp0"},
      // A line feed alone also ends the line, so a file written by a Linux editor works.
      {"printout.txt\nsecond line\n", "printout.txt"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    WriteBytes("CONFIG.GAM", c.bytes);
    HeadlessTerminal terminal;
    Console console(terminal, terminal);
    NoOutput output;
    ProgramState state(console, output);
    ReadConfig(state);
    EXPECT_EQ(c.port, state.PrinterPort) << c.bytes;
  }
}

}  // namespace
}  // namespace cheatfolio
