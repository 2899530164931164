// What a run of cheatfolio does with the files around a collection that are not what they seem:
// links in the scratch file's place, a collection shared through a link, a collection with a
// second name or an attribute, one that is no regular file, and what a killed run left. Each
// case is checked by the bytes of every file it involves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"
#include "support/fixtures.h"
#include "support/headless_run.h"
#include "support/recording.h"
#include "support/rewrite_checks.h"
#include "tool/tool.h"

namespace cheatfolio {
namespace {

using testing::CollectionBytes;
using testing::NamedGames;
using testing::ReadBytes;
using testing::WriteBytes;

const std::string kGames = CollectionBytes(NamedGames({"ALPHA", "PONG", "ZORK"}));
const std::string kAfterDelete = CollectionBytes(NamedGames({"PONG", "ZORK"}));
const std::string kNotes = "notes the user keeps beside the collection\n";

using testing::RunCheatfolioWith;
using testing::RunEnding;

const std::vector<KeyEvent> kLeave = {keys::kEsc};
// Alt-D on the list's first game, y as the answer, Esc to leave: a run that succeeds turns kGames
// into kAfterDelete.
const std::vector<KeyEvent> kDeleteTheFirst = {keys::kAltD, KeyEvent::Char('y'), keys::kEsc};

// Asks about the name itself without following it, so a link replaced by a regular file is
// noticed.
bool IsLink(const std::string& path) { return std::filesystem::is_symlink(path); }



// lstat counts the names of the entry itself, not of a link's target. A missing file gives 0,
// which no count expected here equals.
nlink_t LinksOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_nlink : 0;
}

// One row of the table test: prepare alters the folder after its standard files are written, and
// check reads it after the run, while the folder is still in place.
struct Case {
  std::string what;
  std::function<void()> prepare;
  std::vector<KeyEvent> keys;
  int code;
  std::string sentence;  // empty after a normal end
  std::function<void()> check;
};

constexpr const char* kRefusedLink =
    ": it is a symbolic link, and emptying it would empty the file it leads to; remove it first.";
constexpr const char* kRefusedHardLink =
    ": it has another name too (a hard link), and emptying it would empty that file; remove it first.";

// Builds 19 rows: 3 spellings times 2 kinds of link times 2 targets give 12 refusals, and 7 more
// follow for the collection, its leftovers and the printer port.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  // The scratch file in each case spelling as a link to the collection and to another file:
  // refused before anything is written, and both files as they were.
  for (const std::string spelling : {"Deter.pee", "DETER.PEE", "deter.pee"}) {
    for (const bool symbolic : {true, false}) {
      for (const std::string target : {"Game.dat", "notes.txt"}) {
        const std::string refusal = symbolic ? kRefusedLink : kRefusedHardLink;
        cases.push_back({spelling + (symbolic ? " a symbolic" : " a hard") + " link to " + target,
                         [=] {
                           if (symbolic) {
                             std::filesystem::create_symlink(target, spelling);
                           } else {
                             std::filesystem::create_hard_link(target, spelling);
                           }
                         },
                         kLeave, 5, "cheatfolio: will not empty \"" + spelling + "\"" + refusal, [=] {
                           EXPECT_EQ(kGames, ReadBytes("Game.dat"));
                           EXPECT_EQ(kNotes, ReadBytes("notes.txt"));
                           EXPECT_EQ(symbolic, IsLink(spelling));
                           if (!symbolic) {
                             // Two names, the target's own and the scratch spelling: unlinking the
                             // spelling and creating it afresh would leave 1.
                             EXPECT_EQ(2u, LinksOf(target));
                           }
                         }});
      }
    }
  }
  cases.push_back({"a collection with a second name: both names see the change",
                   [] { std::filesystem::create_hard_link("Game.dat", "also.dat"); }, kDeleteTheFirst, 0, "", [] {
                     // The change has to be written into the existing file. Renaming a new file
                     // over Game.dat would leave also.dat with the old bytes and bring the link
                     // count down to 1.
                     EXPECT_EQ(kAfterDelete, ReadBytes("Game.dat"));
                     EXPECT_EQ(kAfterDelete, ReadBytes("also.dat"));
                     EXPECT_EQ(2u, LinksOf("Game.dat"));
                     EXPECT_EQ("", ReadBytes("Deter.pee"));
                   }});
  cases.push_back({"an extended attribute of the collection is kept",
                   [] { ASSERT_EQ(0, ::setxattr("Game.dat", "user.note", "kept", 4, 0)); }, kDeleteTheFirst, 0, "", [] {
                     EXPECT_EQ(kAfterDelete, ReadBytes("Game.dat"));
                     // Zeroed because the attribute is stored as 4 bytes without a terminator; the
                     // byte after them ends the string for the comparison.
                     char value[16] = {};
                     EXPECT_EQ(4, ::getxattr("Game.dat", "user.note", value, sizeof value));
                     EXPECT_STREQ("kept", value);
                   }});
  cases.push_back({"a collection that is a FIFO is refused and never replaced",
                   [] {
                     // mkfifo fails on a name that exists, so the regular file goes first. An
                     // assertion that fails in here leaves only this lambda, not the test.
                     std::filesystem::remove("Game.dat");
                     ASSERT_EQ(0, ::mkfifo("Game.dat", 0644));
                   },
                   kDeleteTheFirst, 5,
                   "cheatfolio: will not use \"Game.dat\": it is not a regular file but a FIFO, and a collection is "
                   "a regular file of game records.",
                   [] {
                     EXPECT_TRUE(std::filesystem::is_fifo("Game.dat"));
                     EXPECT_FALSE(testing::FileExists("Deter.pee"));
                   }});
  for (const bool beside : {false, true}) {
    cases.push_back({std::string("a copy back a killed run left marked ") + (beside ? "beside the scratch file" : "on the collection") +
                         " is finished at start-up",
                     [=] {
                       // A copy in place stopped halfway: new bytes up to the middle, old bytes
                       // from there on. With 10 new and 15 old bytes it would be 5 new plus the
                       // last 10 old, 15 in all, so finishing it also has to cut the file to its
                       // new length.
                       const std::string torn = kAfterDelete.substr(0, kAfterDelete.size() / 2) +
                                                kGames.substr(kAfterDelete.size() / 2);
                       testing::LeaveAMarkedCopy(torn, kAfterDelete, beside);
                     },
                     kLeave, 0, "", [] {
                       EXPECT_EQ(kAfterDelete, ReadBytes("Game.dat"));
                       EXPECT_FALSE(testing::HasCopyMark("Game.dat"));
                       // The whole listing is compared, so a scratch file or a marker file left
                       // behind fails the case in both variants.
                       EXPECT_EQ((std::set<std::string>{"CONFIG.GAM", "Game.dat", "notes.txt"}), testing::NamesHere());
                     }});
  }
  // The port differs from CONFIG.GAM only in case and is still refused. No Esc follows in the keys
  // because the refusal ends the run.
  cases.push_back({"a printer port that names the configuration file is refused",
                   [] { WriteBytes("CONFIG.GAM", "config.gam\r\n"); }, {keys::kEnter, KeyEvent::Char('p')}, 5,
                   "cheatfolio: will not print to \"config.gam\": it is the configuration file, which says where "
                   "printouts go; choose another port with prnsetup.",
                   [] {
                     // Opening the file for printing would have emptied it; the port line still
                     // being there shows the refusal came first.
                     EXPECT_EQ("config.gam\r\n", ReadBytes("CONFIG.GAM"));
                     EXPECT_EQ(kGames, ReadBytes("Game.dat"));
                   }});
  cases.push_back({"a copy a killed run left beside the collection is removed",
                   [] { WriteBytes("Game.dat.cheatfolio-new", kGames.substr(0, 5000)); }, kLeave, 0, "", [] {
                     EXPECT_EQ(kGames, ReadBytes("Game.dat"));
                     EXPECT_FALSE(testing::FileExists("Game.dat.cheatfolio-new"));
                   }});
  return cases;
}

TEST(CollectionFiles, LinksAndFilesAroundTheCollection) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    testing::ScratchFolder folder;
    WriteBytes("Game.dat", kGames);
    WriteBytes("CONFIG.GAM", "printout.txt\r\n");
    WriteBytes("notes.txt", kNotes);
    // Runs after the three files exist, because cases link to them, overwrite them or remove them.
    c.prepare();
    const RunEnding run = RunCheatfolioWith(c.keys);
    EXPECT_EQ(c.code, run.code) << run.sentence;
    EXPECT_EQ(c.sentence, run.sentence);
    c.check();
  }
}

// The collection opens the real file it resolved and locked, not its name again: a link pointed
// elsewhere after the opening leads neither a read nor a change to the other file.
TEST(CollectionFiles, ReadsAndChangesGoToTheFileTheOpeningLocked) {
  testing::ScratchFolder folder;
  WriteBytes("a.dat", CollectionBytes(NamedGames({"B", "D"})));
  WriteBytes("b.dat", CollectionBytes(NamedGames({"X"})));
  std::filesystem::create_symlink("a.dat", kGameFileName);
  Collection collection;
  collection.Open(kGameFileName, ".", Collection::Use::kChange);
  std::filesystem::remove(kGameFileName);
  std::filesystem::create_symlink("b.dat", kGameFileName);
  OpenRecordFile(collection.GameFile());
  EXPECT_EQ(2, RecordCount(collection.GameFile()));
  // Positions count from 0, so D is at 1 in B, D; b.dat holds only X and could not give this
  // answer.
  EXPECT_EQ(1, collection.Names().FirstNamed(MakeLine("D")));
  collection.InsertGame(NamedGames({"C"})[0]);
  EXPECT_EQ(CollectionBytes(NamedGames({"B", "C", "D"})), ReadBytes("a.dat"));
  EXPECT_EQ(CollectionBytes(NamedGames({"X"})), ReadBytes("b.dat"));
  EXPECT_TRUE(IsLink(kGameFileName));
}

// Another process that holds the collection of `folder` open, as a run of cheatfolio there does,
// until it is let go.
class HeldElsewhere {
 public:
  // Forks a child that opens the collection and reports over one pipe, then sits in a read on the
  // other. The constructor waits for that report, so once it returns Held() is final. A pipe that
  // cannot be made leaves held_ false.
  explicit HeldElsewhere(const std::string& folder) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      char byte = 0;
      // Declared outside the try so that it stays open through the blocking read below.
      Collection collection;
      try {
        std::filesystem::current_path(folder);
        collection.Open(kGameFileName, ".", Collection::Use::kChange);
        byte = 1;
      } catch (...) {
      }
      // The byte goes out after a failure too, as 0, since the parent is waiting in its read for
      // an answer either way.
      if (::write(ready[1], &byte, 1) != 1 || byte == 0) ::_exit(1);
      // Blocks until the destructor writes. _exit then ends the child without running the exit
      // handlers or flushing the buffered output it inherited from the test process.
      if (::read(release_[0], &byte, 1) < 0) ::_exit(1);
      ::_exit(0);
    }
    char byte = 0;
    held_ = ::read(ready[0], &byte, 1) == 1 && byte == 1;
    ::close(ready[0]);
    ::close(ready[1]);
  }
  // Lets the child go and reaps it, so that its hold is over when the destructor returns and a
  // later run can open the collection.
  ~HeldElsewhere() {
    if (child_ <= 0) return;
    const char byte = 1;
    // Without the byte the child would keep reading, and waitpid would never return.
    if (::write(release_[1], &byte, 1) != 1) ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    ::close(release_[0]);
    ::close(release_[1]);
  }
  bool Held() const { return held_; }

 private:
  pid_t child_ = -1;
  int release_[2] = {-1, -1};
  bool held_ = false;
};

// Y/Game.dat leads to X/Game.dat: whichever folder a run is started in, and whichever path the
// tool is given, there is one collection and one lock, on the real file's folder.
TEST(CollectionFiles, TwoFoldersSharingOneCollectionThroughALink) {
  testing::ScratchFolder folder;
  std::filesystem::create_directories("X");
  std::filesystem::create_directories("Y");
  WriteBytes("X/Game.dat", kGames);
  WriteBytes("X/CONFIG.GAM", "printout.txt\r\n");
  WriteBytes("Y/CONFIG.GAM", "printout.txt\r\n");
  // A relative target is resolved from the link's folder, Y, not from the current one.
  std::filesystem::create_symlink("../X/Game.dat", "Y/Game.dat");
  for (const std::string holder : {"X", "Y"}) {
    SCOPED_TRACE("held by a run in " + holder);
    const HeldElsewhere held(folder.Path() + "/" + holder);
    ASSERT_TRUE(held.Held());
    for (const std::string other : {"X", "Y"}) {
      std::filesystem::current_path(folder.Path() + "/" + other);
      const RunEnding run = RunCheatfolioWith(kDeleteTheFirst);
      EXPECT_EQ(5, run.code) << "a run in " << other;
      EXPECT_EQ("cheatfolio: another cheatfolio is using this collection.", run.sentence);
      // Back to the top, as the tool's paths and the reads below are relative to it.
      std::filesystem::current_path(folder.Path());
    }
    for (const std::string path : {"X/Game.dat", "Y/Game.dat"}) {
      std::istringstream in;
      std::ostringstream out, err;
      EXPECT_EQ(3, RunCheatfolioTool({"check", path}, in, out, err)) << path;
      EXPECT_EQ("cheatfolio-tool: another cheatfolio is using this collection.\n", err.str()) << path;
    }
    // Both refused runs had asked to delete ALPHA, so a deletion that slipped through would show
    // here.
    EXPECT_EQ(kGames, ReadBytes("X/Game.dat"));
  }
  // Let go, a run in Y changes the one collection in X, and the link stays a link.
  std::filesystem::current_path(folder.Path() + "/Y");
  EXPECT_EQ(0, RunCheatfolioWith(kDeleteTheFirst).code);
  std::filesystem::current_path(folder.Path());
  EXPECT_EQ(kAfterDelete, ReadBytes("X/Game.dat"));
  EXPECT_TRUE(IsLink("Y/Game.dat"));
}

}  // namespace
}  // namespace cheatfolio
