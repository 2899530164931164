// The collection's helper threads (the pass that makes the index of names, the close of a
// replaced file) block every signal that can be blocked: a signal sent to the process goes to a
// thread that does not block it, and Ctrl-C, a resize or a stop must reach the program's own
// thread, which keeps the terminal and acts on them, never a helper that would drop them or run
// the terminal's handler beside the screen code.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "db/record_file.h"
#include "base/system_calls.h"
#include "support/fixtures.h"
#include "support/rewrite_checks.h"

namespace cheatfolio {
namespace {

// What the calls made off the test's thread saw: how many of each, and the signals that could
// reach the thread that made them.
struct HelperCalls {
  std::mutex mutex;
  std::thread::id testThread;
  int opens = 0, preads = 0, closes = 0;
  std::set<int> receivable;
};
HelperCalls seen;

void Inspect(int HelperCalls::*count) {
  if (std::this_thread::get_id() == seen.testThread) return;
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  const std::lock_guard<std::mutex> hold(seen.mutex);
  ++(seen.*count);
  // Every signal but the two that cannot be blocked, and the two below SIGRTMIN that the C
  // library keeps for its own threads.
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP || (signal > SIGSYS && signal < SIGRTMIN)) continue;
    if (sigismember(&blocked, signal) == 0) seen.receivable.insert(signal);
  }
}

int Open(const char* path, int flags, mode_t mode) {
  Inspect(&HelperCalls::opens);
  return RealSystemCalls().open(path, flags, mode);
}

ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) {
  Inspect(&HelperCalls::preads);
  return RealSystemCalls().pread(fd, buffer, size, offset);
}

int Close(int fd) {
  Inspect(&HelperCalls::closes);
  return RealSystemCalls().close(fd);
}

std::string Names(const std::set<int>& signals) {
  std::string names;
  for (const int signal : signals) {
    const char* abbreviation = sigabbrev_np(signal);
    names += abbreviation != nullptr ? " SIG" + std::string(abbreviation) : " SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  }
  return names;
}

TEST(HelperThreads, NoSignalOfTheProcessCanReachThem) {
  testing::ScratchFolder folder;
  testing::WriteBytes("Game.dat", testing::CollectionBytes(testing::ManyGames(40)));
  testing::WriteBytes("Deter.pee", "");
  {
    const std::lock_guard<std::mutex> hold(seen.mutex);
    seen.testThread = std::this_thread::get_id();
    seen.opens = seen.preads = seen.closes = 0;
    seen.receivable.clear();
  }
  SystemCalls calls = RealSystemCalls();
  calls.open = Open;
  calls.pread = Pread;
  calls.close = Close;
  {
    const ScopedSystemCalls scope(calls);
    testing::CollectionFiles files;
    files.Open();
    OpenRecordFile(files.gameFile);
    // The pass over the file on a helper thread, waited for by the first lookup.
    files.collection.IndexInBackground();
    ASSERT_EQ(40, files.collection.Names().Count());
    // An insert renames the new file into place and closes the old one on a helper thread, which
    // the collection waits for when it goes.
    files.Apply(testing::Kind::kInsert, 0, testing::Filled("GAME 0041", 1));
  }
  const std::lock_guard<std::mutex> hold(seen.mutex);
  // The pass opened the file, read it and closed it; the closer closed the replaced file and the
  // descriptor that held its lock.
  EXPECT_EQ(1, seen.opens);
  EXPECT_GE(seen.preads, 1);
  EXPECT_EQ(3, seen.closes);
  EXPECT_TRUE(seen.receivable.empty()) << "a helper thread could receive" << Names(seen.receivable);
}

}  // namespace
}  // namespace cheatfolio
