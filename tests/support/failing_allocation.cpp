/*
 * Replaces global operators new and delete so that a test can make its nth allocation of at least
 * a given size throw std::bad_alloc. A FailingAllocation arms the shared counters, Allocate counts
 * down, and the destructor disarms. The state is global, so two such objects must not overlap.
 */
#include "support/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace cheatfolio::testing {

namespace {

// How many allocations of at least `minimum` bytes are still to go before the one that fails;
// 0 when none is to fail.
std::atomic<long> toGo{0};
std::atomic<std::size_t> minimum{0};
std::atomic<bool> struck{false};
// Allocations on other threads neither count nor fail.
std::atomic<std::thread::id> counted{};

void* Allocate(std::size_t size) {
  // The countdown comes last, so that unsuitable allocations leave it alone. With nth = 3,
  // fetch_sub gives 3, 2, 1: the third fails, and later ones succeed again.
  if (toGo.load(std::memory_order_relaxed) > 0 && size >= minimum.load(std::memory_order_relaxed) &&
      std::this_thread::get_id() == counted.load(std::memory_order_relaxed) && toGo.fetch_sub(1) == 1) {
    struck = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would pass for a failure.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

FailingAllocation::FailingAllocation(long nth, std::size_t least) {
  struck = false;
  minimum = least;
  counted = std::this_thread::get_id();
  // Set last, because a positive count arms the failure.
  toGo = nth;
}

FailingAllocation::~FailingAllocation() { toGo = 0; }

bool FailingAllocation::Struck() const { return struck; }

}  // namespace cheatfolio::testing

using cheatfolio::testing::Allocate;
using cheatfolio::testing::AllocateOrNull;

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
// Memory comes from malloc above, so every delete must use free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
