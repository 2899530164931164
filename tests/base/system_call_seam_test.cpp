// The seam of system calls a collection takes when it is opened: its helper threads make their
// calls through it whatever the process-wide calls are meanwhile, and a stand-in for the calls
// does not go while a thread still makes them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "collection/collection.h"
#include "base/helper_thread.h"
#include "base/system_calls.h"
#include "support/fixtures.h"
#include "support/rewrite_checks.h"

namespace cheatfolio {
namespace {

using testing::ScratchFolder;

// A close that waits to be let through, made on a helper thread.
std::atomic<bool> closeMayGo{false};
std::atomic<bool> closeMade{false};

int HeldClose(int fd) {
  while (!closeMayGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int result = RealSystemCalls().close(fd);
  closeMade = true;
  return result;
}

TEST(SystemCallSeam, AStandInWaitsForTheHelperThreadsThatStillMakeItsCalls) {
  closeMayGo = false;
  closeMade = false;
  SystemCalls held = RealSystemCalls();
  held.close = HeldClose;
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::optional<ScopedSystemCalls> standIn(std::in_place, held);
  std::thread helper = StartHelperThread([fd] { Sys().close(fd); });
  // Let the close through only well after the stand-in has begun to go: a stand-in that did
  // not wait would be gone with the close still to be made.
  std::thread letThrough([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    closeMayGo = true;
  });
  standIn.reset();
  EXPECT_TRUE(closeMade) << "the stand-in went while its calls were still being made";
  letThrough.join();
  helper.join();
}

// The calls of the collection's opening: each close made on another thread than the test's
// (the helper that closes the replaced collection) is counted.
std::atomic<int> helperCloses{0};
std::thread::id testThread;

int CountedClose(int fd) {
  if (std::this_thread::get_id() != testThread) ++helperCloses;
  return RealSystemCalls().close(fd);
}

// Every call fails: no call of the change may come here.
int FailedOpen(const char*, int, mode_t) { return errno = EIO, -1; }
int FailedClose(int) { return errno = EIO, -1; }

TEST(SystemCallSeam, ACollectionKeepsTheCallsItWasOpenedWith) {
  ScratchFolder folder;
  testing::WriteGameFile("Game.dat", testing::ManyGames(3));
  testing::WriteBytes("Deter.pee", "");
  helperCloses = 0;
  testThread = std::this_thread::get_id();
  SystemCalls counted = RealSystemCalls();
  counted.close = CountedClose;
  const ScopedSystemCalls opening(counted);
  testing::CollectionFiles files;
  files.Open();
  {
    // Other calls, put in place after the opening and gone before the helper thread's close.
    SystemCalls failing = RealSystemCalls();
    failing.open = FailedOpen;
    failing.close = FailedClose;
    const ScopedSystemCalls later(failing);
    const testing::Ending ending =
        testing::EndingOf([&] { files.Apply(testing::Kind::kInsert, 0, testing::Filled("GAME 0001", 9)); });
    EXPECT_EQ(0, ending.code) << ending.line;
  }
  files.collection.Open("Game.dat", ".", Collection::Use::kChange);  // waits for the helper
  EXPECT_EQ(2, helperCloses)
      << "the replaced collection and the lock's descriptor of it are closed by the helper, through the opening's calls";
  EXPECT_EQ(4u, testing::ReadGameFile("Game.dat").size());
}

}  // namespace
}  // namespace cheatfolio
