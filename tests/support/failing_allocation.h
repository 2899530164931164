// Memory that runs out on purpose. The test binary replaces the global operator new (every form
// but the aligned ones, which keep the library's own pair): while a FailingAllocation is alive,
// a chosen allocation of the thread that made it throws std::bad_alloc as one the system cannot
// satisfy does. Every other allocation, and all of them without one, go to malloc, where the
// sanitizers see them: a helper thread's work (the pass that makes the index of names at
// start-up) goes without what it cannot have, which is no part of the run a test follows.
#pragma once

#include <cstddef>

namespace cheatfolio::testing {

class FailingAllocation {
 public:
  // The `nth` allocation (from 1) of at least `minimum` bytes from now on, in this thread, fails,
  // once.
  explicit FailingAllocation(long nth, std::size_t minimum = 0);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the chosen allocation has been made and failed.
  bool Struck() const;
};

}  // namespace cheatfolio::testing
