/*
 * Keeps one check for the whole process, swapped in and out by scoped objects.
 */
#include "base/break_check.h"

#include <utility>

namespace cheatfolio {

namespace {

std::function<void()>& InstalledCheck() {
  static std::function<void()> check;
  return check;
}

}  // namespace

void CheckForBreak() {
  if (const std::function<void()>& check = InstalledCheck()) check();
}

ScopedBreakCheck::ScopedBreakCheck(std::function<void()> check)
    : previous_(std::exchange(InstalledCheck(), std::move(check))) {}

// Nested scopes must end in reverse order, or an ended check returns.
ScopedBreakCheck::~ScopedBreakCheck() { InstalledCheck() = std::move(previous_); }

}  // namespace cheatfolio
