// How prnsetup puts "CONFIG.GAM" on disk: a new file beside it, flushed and renamed over it, so
// that a kill or a power cut at any moment leaves the old or the new configuration and never a
// part of one; in place where no file can be made beside it, or where it is not a plain file of
// one name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"
#include "setup/prnsetup.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"
#include "support/fork_server.h"
#include "support/power_loss_disk.h"

namespace cheatfolio {
namespace {

using testing::FaultyCalls;
using testing::FileExists;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

constexpr const char* kOld = "PRN\r\nsecond line\x1A";
constexpr const char* kNew = "LPT1\r\n";
constexpr mode_t kOldMode = 0640;  // not what a new file gets under the usual umask

int RunSetup(const std::string& answer) {
  HeadlessTerminal terminal;
  Console console(terminal, terminal);
  terminal.Type(answer).Key(keys::kEnter).Key(KeyEvent::Char('Y'));
  return RunPrinterSetup(console);
}

// The names in the folder and in its subfolder "real", this one's own files and links alike.
std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    names.insert(entry.path().lexically_relative(".").string());
  }
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

struct StartingFolder {
  const char* name;
  std::function<void()> make;  // in an empty folder
  std::string file;            // where the configuration's bytes are
  bool existed;
  bool linked;                  // CONFIG.GAM a symbolic link to `file`
  std::set<std::string> names;  // what the folder holds once a run has finished
};

std::vector<StartingFolder> StartingFolders() {
  const auto existing = [](const std::string& path) {
    WriteBytes(path, kOld);
    ::chmod(path.c_str(), kOldMode);
  };
  return {
      {"CONFIG.GAM there", [=] { existing("CONFIG.GAM"); }, "CONFIG.GAM", true, false, {"CONFIG.GAM"}},
      {"no CONFIG.GAM", [] {}, "CONFIG.GAM", false, false, {"CONFIG.GAM"}},
      {"config.gam in another case", [=] { existing("config.gam"); }, "config.gam", true, false, {"config.gam"}},
      {"CONFIG.GAM a link into another folder",
       [=] {
         std::filesystem::create_directory("real");
         existing("real/CONFIG.GAM");
         std::filesystem::create_symlink("real/CONFIG.GAM", "CONFIG.GAM");
       },
       "real/CONFIG.GAM", true, true, {"CONFIG.GAM", "real", "real/CONFIG.GAM"}},
  };
}

void Empty(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
}

// A child runs prnsetup with Y and kills itself at its call N, for every N from the first call
// of the run to one past the last; each time the configuration is byte for byte the old one (or
// none, where there was none) or the new one, a link stays a link, and the next run writes its
// own answer and leaves nothing else behind.
TEST(ConfigWrite, AKillAtEveryCallLeavesTheOldOrTheNewConfiguration) {
  int points = 0;
  int damaged = 0;
  for (const StartingFolder& setup : StartingFolders()) {
    SCOPED_TRACE(setup.name);
    ScratchFolder folder;
    testing::ForkServer children([](int killAt) {
      ::alarm(30);
      FaultyCalls calls;
      calls.KillAt(killAt);
      return testing::FailureCode([] { RunSetup("LPT1"); });
    });
    setup.make();
    int calls = 0;
    {
      FaultyCalls counted;
      RunSetup("LPT1");
      calls = counted.Total();
    }
    for (int killAt = 1; killAt <= calls + 1; ++killAt) {
      SCOPED_TRACE(::testing::Message() << "killed at call " << killAt << " of " << calls);
      ++points;
      Empty(folder.Path());
      setup.make();
      const int status = children.Run(killAt);
      if (killAt <= calls) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      }
      const std::optional<std::string> left =
          FileExists(setup.file) ? std::optional(ReadBytes(setup.file)) : std::nullopt;
      const bool whole = left == kNew || (setup.existed ? left == kOld : !left.has_value());
      EXPECT_TRUE(whole) << "the configuration holds " << (left ? "\"" + *left + "\"" : "nothing");
      EXPECT_FALSE(killAt > calls && left != kNew) << "the run finished without writing the answer";
      EXPECT_EQ(std::filesystem::is_symlink("CONFIG.GAM"), setup.linked);
      EXPECT_EQ(0, testing::FailureCode([] { RunSetup("LPT2"); }));
      const bool nextRight = ReadBytes(setup.file) == "LPT2\r\n" && Names() == setup.names;
      EXPECT_EQ(ReadBytes(setup.file), "LPT2\r\n");
      EXPECT_EQ(Names(), setup.names);
      if (setup.existed) {
        EXPECT_EQ(ModeOf(setup.file), kOldMode);
      }
      if (!whole || !nextRight) ++damaged;
    }
  }
  std::printf("prnsetup: %d kill points, %d damaged\n", points, damaged);
  EXPECT_EQ(0, damaged);
}

// A power cut at every flush, on the disk model: the configuration is the old or the new one in
// every state the disk could be found in, and once prnsetup has ended only the new one.
TEST(ConfigWrite, APowerCutAtEveryFlushLeavesTheOldOrTheNewConfiguration) {
  int cuts = 0;
  int states = 0;
  int damaged = 0;
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "CONFIG.GAM there" : "no CONFIG.GAM");
    ScratchFolder folder;
    if (existed) WriteBytes("CONFIG.GAM", kOld);
    bool ended = false;
    const auto check = [&](const testing::PowerLossDisk& disk) {
      ++cuts;
      states += disk.ForEachStateAfterPowerCut({"CONFIG.GAM"}, [&](const testing::PowerLossDisk::State& state) {
        const std::string* config = state.at("CONFIG.GAM");
        const bool old = !ended && (existed ? config != nullptr && *config == kOld : config == nullptr);
        if (old || (config != nullptr && *config == kNew)) return;
        ++damaged;
        ADD_FAILURE() << (ended ? "after the end, " : "") << "the configuration holds "
                      << (config != nullptr ? "\"" + *config + "\"" : "nothing");
      });
    };
    FaultyCalls calls;
    testing::PowerLossDisk disk(check, calls.Table());
    EXPECT_EQ(0, RunSetup("LPT1"));
    EXPECT_EQ(disk.Flushes(), 2) << "the new file and the folder";
    ended = true;
    check(disk);
  }
  std::printf("prnsetup: %d power cuts, %d disk states, %d damaged\n", cuts, states, damaged);
  EXPECT_GT(states, cuts);
}

struct InPlaceCase {
  const char* name;
  std::function<void()> make;
  std::set<std::string> names;
};

// Where the configuration cannot be replaced by a new file it is written in place, as the only
// way left to write it or the one that keeps what the user set up: a folder this user may not
// write (with a CONFIG.GAM it may), a second name of the file that must see the answer too.
TEST(ConfigWrite, WhereNoNewFileCanTakeItsPlaceTheConfigurationIsWrittenInPlace) {
  const std::vector<InPlaceCase> cases = {
      {"a folder that takes no new file",
       [] {
         WriteBytes("CONFIG.GAM", kOld);
         ::chmod("CONFIG.GAM", 0666);
         ::chmod(".", 0555);
       },
       {"CONFIG.GAM"}},
      {"a folder that takes no new file, with a file left by a killed run",
       [] {
         WriteBytes("CONFIG.GAM", kOld);
         WriteBytes("CONFIG.GAM.cheatfolio-new", "LP");
         ::chmod("CONFIG.GAM", 0666);
         ::chmod(".", 0555);
       },
       {"CONFIG.GAM", "CONFIG.GAM.cheatfolio-new"}},
      {"a second name",
       [] {
         WriteBytes("CONFIG.GAM", kOld);
         ::chmod("CONFIG.GAM", 0666);
         ::link("CONFIG.GAM", "shared.cfg");
         ::chmod(".", 0777);
       },
       {"CONFIG.GAM", "shared.cfg"}},
  };
  for (const InPlaceCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchFolder folder;
    struct stat before {};
    test.make();
    ::stat("CONFIG.GAM", &before);
    EXPECT_EQ(0, testing::RunUnprivileged([] { return testing::FailureCode([] { RunSetup("LPT1"); }); }));
    EXPECT_EQ(ReadBytes("CONFIG.GAM"), kNew);
    struct stat after {};
    ::stat("CONFIG.GAM", &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    if (FileExists("shared.cfg")) {
      EXPECT_EQ(ReadBytes("shared.cfg"), kNew);
    }
    EXPECT_EQ(Names(), test.names);
  }
}

// A CONFIG.GAM that is a symbolic link leading nowhere is written through: the file it names is
// made, and the link stays.
TEST(ConfigWrite, ALinkThatLeadsNowhereIsWrittenThrough) {
  ScratchFolder folder;
  std::filesystem::create_directories("real");
  std::filesystem::create_symlink("real/CONFIG.GAM", "CONFIG.GAM");
  EXPECT_EQ(0, testing::FailureCode([] { RunSetup("LPT1"); }));
  EXPECT_TRUE(std::filesystem::is_symlink("CONFIG.GAM"));
  EXPECT_EQ(kNew, ReadBytes("real/CONFIG.GAM"));
}

// A file left beside the configuration by a run killed half-way is removed by the next run,
// whichever key that one is answered with.
TEST(ConfigWrite, ALeftoverOfAKilledRunIsRemovedByTheNext) {
  for (const KeyEvent key : {KeyEvent::Char('Y'), KeyEvent::Char('N')}) {
    for (const bool existed : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "answered " << key.code << (existed ? ", CONFIG.GAM there" : ""));
      ScratchFolder folder;
      if (existed) WriteBytes("CONFIG.GAM", kOld);
      WriteBytes("CONFIG.GAM.cheatfolio-new", "LP");
      HeadlessTerminal terminal;
      Console console(terminal, terminal);
      terminal.Type("LPT1").Key(keys::kEnter).Key(key);
      EXPECT_EQ(0, RunPrinterSetup(console));
      EXPECT_EQ(ReadBytes("CONFIG.GAM"), key.code == 'Y' ? kNew : existed ? kOld : "");
      EXPECT_EQ(Names(), std::set<std::string>{"CONFIG.GAM"});
    }
  }
}

}  // namespace
}  // namespace cheatfolio
