#include "base/helper_thread.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <utility>

#include "base/system_calls.h"

namespace cheatfolio {

std::thread StartHelperThread(std::function<void()> work) {
  // A thread that allocates would get a heap of its own, which reserves 64 MB of address space
  // (more while it is made): against a limit on the address space (ulimit -v) the program would
  // then run out long before its memory does. The helpers allocate little and share the one heap.
  [[maybe_unused]] static const int oneHeap = mallopt(M_ARENA_MAX, 1);
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread thread;
  try {
    // The thread makes the calls of the code that starts it, and holds them until it is done.
    SystemCallsHold calls(CurrentSystemCalls());
    thread = std::thread([work = std::move(work), calls = std::move(calls)]() mutable {
      {
        const UsingSystemCalls use(calls.Seam());
        work();
      }
      calls.Release();
    });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace cheatfolio
