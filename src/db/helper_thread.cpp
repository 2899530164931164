/*
 * Starts work on a new thread with signals blocked, leaving the caller's own mask as it was.
 */
#include "db/helper_thread.h"

#include <pthread.h>
#include <signal.h>

namespace cheatfolio {

std::thread StartHelperThread(std::function<void()> work) {
  sigset_t all, before;
  sigfillset(&all);
  // A new thread inherits its creator's mask, so blocking comes first.
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread thread;
  try {
    thread = std::thread(std::move(work));
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace cheatfolio
